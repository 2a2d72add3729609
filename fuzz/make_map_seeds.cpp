// Writes the seed corpora of the map's own targets: a few sound and damaged
// databases and indexes for the header readers, and a few lines for the
// reading of a line's targets (behind a first byte, the compiled line's
// opcode). Run: make_map_seeds <data folder> <line folder>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/data_file_builder.h"
#include "vocabulary/codes.h"

using namespace keldrave;
using namespace keldrave::test;

namespace {

bool write(const std::string& folder, const std::string& name, const data_bytes& bytes) {
    const std::string path = folder + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    // The result is kept and not returned at once, so that the file is closed after a short write
    // too.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first because && would skip it after a failed write; it also flushes the
    // buffer, so a full disk may be reported only here.
    return std::fclose(file) == 0 && written;
}

// The fuzz target takes the first byte as the opcode of the compiled reading and gives the text
// behind it to both readings, so without this byte a seed would lose its first letter.
data_bytes line(std::uint8_t opcode, std::string_view text) {
    data_bytes bytes(1, opcode);
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_map_seeds <data folder> <line folder>\n");
        return 2;
    }
    dbf_builder clients;
    clients.field("CODIGO", 'C', 6).field("NOME", 'C', 20).field("SALDO", 'N', 10, 2).field("DESDE", 'D', 8);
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
        if (!write(argv[1], name, bytes)) return 1;
    }
    const std::string to = "\n" + std::string(1, static_cast<char>(CLAUSE_TO));
    // The command lines hold no line break, so the target also takes each as a single piece: none
    // begins with c, a comma or p, which makes it an expression operand without its first letter,
    // "SE est000 new ..." for the first. In the last seed each line break ends a piece, and ekey
    // gives the expression key where pname gives the plain operand name.
    const std::vector<std::pair<std::string, data_bytes>> lines = {
        {"use", line(OPCODE_USE, "USE est000 new ALIAS e ORDER 1")},
        {"do", line(OPCODE_DO, "DO top.prg IN procs WITH calc(a), 'x'")},
        {"index", line(OPCODE_INDEX, "INDEX ON STR(a, 5) + [b c] TO &x")},
        {"on-key", line(OPCODE_ON, "ON KEY LABEL F2 DO ajuda")},
        {"set-index", line(OPCODE_SET, "SET INDEX TO a1, (s_path+(arr(i,1)))")},
        {"dimension", line(OPCODE_DIMENSION, "DIMENSION tab(10), v(maxi(2))")},
        {"pieces", line(OPCODE_INDEX, "c" + std::string(1, static_cast<char>(clause_code("ON"))) + "\nekey" + to +
                                          "\npname\n,\ne&y")},
    };
    for (const auto& [name, bytes] : lines) {
        if (!write(argv[2], name, bytes)) return 1;
    }
    return 0;
}
