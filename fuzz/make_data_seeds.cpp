// Writes the seed corpus of the data-file header target: a few sound and
// damaged databases and indexes. Run: make_data_seeds <folder>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/data_file_builder.h"

using namespace keldrave::test;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_data_seeds <folder>\n");
        return 2;
    }
    dbf_builder clients;
    clients.field("CODIGO", 'C', 6).field("NOME", 'C', 20).field("SALDO", 'N', 10, 2).field("DESDE", 'D', 8);
    // Three of the databases start from a copy of clients, so the added record, the count of 120
    // and the missing end of the fields each stay in one file and the shared fields do not change.
    const std::vector<std::pair<std::string, data_bytes>> seeds = {
        {"clients.dbf", dbf_builder(clients).record({"000001", "ANA", "12.50", "19900203"}).data()},
        {"memo.dbf", dbf_builder().version(0x83).field("OBS", 'M', 10).field("OK", 'L', 1).record({"", "T"}).data()},
        {"short-count.dbf", dbf_builder(clients).record_count(120).data()},
        {"no-end.dbf", dbf_builder(clients).no_fields_end().data()},
        {"codigo.ndx", ndx_builder().key("codigo+nome", 26).unique().data()},
        {"number.ndx", ndx_builder().key("saldo", 8, true).pages(3).data()},
        {"no-key-end.ndx", ndx_builder().key("upper(nome)", 20).no_key_end().data()},
    };
    for (const auto& [name, bytes] : seeds) {
        const std::string path = std::string(argv[1]) + "/" + name;
        // Binary mode keeps Windows from turning a 0x0A byte into two. fopen makes no folder, so
        // the one given must exist.
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) return 1;
        // Buffered bytes may reach the disk only at the close, so a full disk can show up here
        // first.
        if (std::fclose(file) != 0) return 1;
    }
    return 0;
}
