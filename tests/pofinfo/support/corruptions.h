// Damaged copies of the converted rich scene, each with the fault it holds
// and the byte where that fault lies: the reader rejects each one at that
// byte, and pofinfo says so.
#pragma once

#include "pofinfo/support/fixtures.h"
#include "pofread/pofread.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace pft {

// The converted rich scene and where its parts lie.
struct Pristine {
    std::vector<uint8_t> pof;
    std::vector<ChunkAt> chunks;
    pofread::Model model;

    size_t body(const std::string& id, size_t n = 0) const { return nth_chunk(chunks, id, n).offset + 8; }
    size_t head(const std::string& id, size_t n = 0) const { return nth_chunk(chunks, id, n).offset; }
    // File offset of the n-th opcode `id` of subobject `sub`, in tree order.
    size_t op(size_t sub, int32_t id, size_t n = 0) const {
        for (const auto& o : model.subobjects.at(sub).ops)
            if (o.id == id && n-- == 0) return o.offset;
        throw std::out_of_range("no such opcode");
    }
    size_t data(size_t sub) const { return model.subobjects.at(sub).data_offset; }
};

// The rich scene converted once per test program, its chunks and its model.
const Pristine& pristine();

struct Corruption {
    const char* name;
    const char* message; // a part of the expected problem text
    // Damages the bytes and returns the offset where the problem lies.
    std::function<size_t(std::vector<uint8_t>&, const Pristine&)> damage;
};

// The damages, by the part of the file they reach: the file head and the
// chunk framing, each chunk's fields, the point lists, the opcodes and the
// sorting nodes' offsets, the slots and the shield.
const std::vector<Corruption>& corruptions();

void PrintTo(const Corruption& c, std::ostream* os);

} // namespace pft
