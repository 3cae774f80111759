/*
 * Produces 3000 seeded damaged files from four parsed base files and hands each to a check. Each
 * base keeps the offsets of the words around chunk heads, model data starts and opcode heads, so
 * random writes often hit sizes, counts and offsets rather than geometry. loop_parents builds a
 * parent cycle in an already parsed model.
 */
#include "pofinfo/support/damaged_files.h"

#include "pofinfo/support/fixtures.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <random>
#include <string>

namespace pft {

namespace {

struct Base {
    std::vector<uint8_t> pof;
    std::vector<size_t> fields; // offsets of size, count and offset fields
};

Base base_of(std::vector<uint8_t> pof) {
    Base b;
    const pofread::Model m = pofread::parse(pof);
    EXPECT_TRUE(m.ok) << m.problem;
    for (const auto& c : m.chunks)
        for (size_t k = 0; k < 16; k += 4) b.fields.push_back(c.offset + k);
    for (const auto& s : m.subobjects) {
        // These are six words from 4 bytes before each subobject's model data: the data size word,
        // then the first opcode's head.
        for (size_t k = 0; k < 24; k += 4) b.fields.push_back(s.data_offset + k - 4);
        for (const auto& op : s.ops)
            for (size_t k = 0; k < (op.id == 4 ? 56u : 40u); k += 4) b.fields.push_back(op.offset + k);
    }
    b.pof = std::move(pof);
    return b;
}

} // namespace

void for_each_damaged_file(const std::function<void(const std::vector<uint8_t>& file)>& check) {
    std::vector<Base> bases;
    bases.push_back(base_of(convert(rich_scene())));
    bases.push_back(base_of(deep_tree_pof(40)));
    bases.push_back(base_of(example_pof()));
    bases.push_back(base_of(convert(kft::read_real_scene("spider_4_3.cob"))));

    // A fixed seed and a fixed base order give the same 3000 files on every run.
    std::mt19937 rng(20261210);
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    const int32_t values[] = {0, -1, 1, 4, 8, 20, 88, 1000, INT_MAX, INT_MIN, 0x01234567};
    for (int round = 0; round < 3000; ++round) {
        const Base& base = bases[pick(bases.size())];
        std::vector<uint8_t> b = base.pof;
        // Kind 0 flips 1 to 4 bits, kind 1 writes one field, kind 2 cuts the file, and kind 3 does
        // both 0 and 1.
        const size_t kind = pick(4);
        if (kind == 0 || kind == 3)
            for (size_t n = 1 + pick(4); n-- > 0;) b[pick(b.size())] ^= static_cast<uint8_t>(1u << pick(8));
        if (kind == 1 || kind == 3) {
            const size_t at = base.fields[pick(base.fields.size())];
            const int32_t v = pick(3) == 0 ? static_cast<int32_t>(rng()) : values[pick(std::size(values))];
            // One write in four adds v % 64 to the old value, a small move; fields that would end
            // past the file are skipped.
            if (at + 4 <= b.size()) put_i32(b, at, pick(4) == 0 ? get_i32(b, at) + (v % 64) : v);
        }
        // pick returns less than the size, so each cut removes at least one byte and may leave the
        // file empty.
        if (kind == 2) b.resize(pick(b.size()));

        SCOPED_TRACE("round " + std::to_string(round));
        check(b);
        // Stopping at the first fatal failure keeps one broken check from reporting thousands of
        // rounds.
        if (::testing::Test::HasFatalFailure()) return;
    }
}

void loop_parents(pofread::Model& m) {
    m.subobjects.at(1).parent = 2;
    m.subobjects.at(2).parent = 1;
    m.subobjects.at(3).parent = 3;
}

} // namespace pft
