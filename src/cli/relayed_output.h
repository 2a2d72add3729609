// An output whose bytes another thread writes: write() hands its bytes
// over and returns at once while the bytes handed over before go on to the
// output it relays to. A large file's next piece is then made while the
// last one goes to disk. When no thread can be started, the writes are made
// on the caller's thread, as they would be without the relay.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "keldrave/keldrave.h"

namespace keldrave {

class relayed_output final : public output {
public:
    // `to` is opened already, and is not touched by the caller until
    // close() has returned.
    explicit relayed_output(output& to);
    ~relayed_output() override;
    relayed_output(const relayed_output&) = delete;
    relayed_output& operator=(const relayed_output&) = delete;

    // False once a write of the relayed output was refused.
    bool write(std::string_view bytes) override;
    // Writes what is still handed over and stops the thread; false when a
    // write was refused.
    bool close();

private:
    void relay();

    output& to_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string handed_;       // waiting for the thread
    bool has_handed_ = false;  // `handed_` holds bytes to write, maybe none
    bool closing_ = false;
    bool refused_ = false;
    std::thread thread_;  // not joinable when none could be started
};

}  // namespace keldrave
