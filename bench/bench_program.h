// Benchmark data: compiled programs of a requested size, assembled with the
// test-support builder. Every block is filled close to the largest code
// length with the lines a real application holds: IF/ELSE/ENDIF, DO WHILE,
// DO CASE, assignments, STORE, @ SAY/GET, long expressions with nested calls,
// macro lines and TEXT blocks of literal lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/fox_builder.h"

namespace keldrave::bench {

// The most code bytes a block can hold: the stored length is a 16-bit count
// that includes its own two bytes.
inline constexpr std::size_t MAX_CODE_BYTES = 65533;

// Names stored with every block.
inline constexpr std::size_t NAMES_PER_BLOCK = 48;

// The names of one block, as stored (upper case, at most 10 characters).
std::vector<std::string> block_names();

// The line records of one block: at most `code_bytes` bytes (exactly that
// many when it is 2 or more), nesting balanced, ending with RETURN. The same
// seed gives the same bytes.
test::bytes block_code(std::size_t code_bytes, std::uint32_t seed);

// Writes a whole compiled program of `size_bytes` bytes (at least one block,
// so never less than a small file): the main program and as many procedures
// as it takes, each with its directory entry. False when writing fails.
bool write_program(std::FILE* out, std::size_t size_bytes, std::uint32_t seed = 1);

// The size of program i of the benchmark tree: sizes spread evenly over
// 1 to 20 KiB, the same for the same index.
constexpr std::size_t tree_program_bytes(std::size_t i) { return 1024 + (i * 7919) % (19 * 1024 + 1); }

// The bytes write_program writes, or none when they cannot be made.
std::vector<unsigned char> program_bytes(std::size_t size_bytes, std::uint32_t seed = 1);

}  // namespace keldrave::bench
