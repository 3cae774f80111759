/*
 * Grows the PofBuffer and does the writes that go back to earlier bytes: counted text, patched
 * integers and floats, and chunk and opcode heads. A head's size field holds SIZE_PLACEHOLDER
 * until the matching end call patches it. That call must come after the body's last byte.
 */
#include "buffer/pof_buffer.h"

#include <bit>
#include <cstring>

namespace kf {

namespace {

// Little-endian whatever the machine, like every other write.
void store_u32(uint8_t* at, uint32_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
    at[2] = static_cast<uint8_t>(v >> 16);
    at[3] = static_cast<uint8_t>(v >> 24);
}

} // namespace

// Allocates exactly n without clearing and copies only the size bytes written; pof_put_block asks
// for at least twice the capacity.
void PofBuffer::reserve(size_t n) {
    if (n <= capacity) return;
    auto bigger = std::make_unique_for_overwrite<uint8_t[]>(n);
    if (size != 0) std::memcpy(bigger.get(), data.get(), size);
    data = std::move(bigger);
    capacity = n;
}

void pof_put_chars(PofBuffer& pof, std::string_view text) {
    // Empty text asks for no block.
    if (!text.empty()) std::memcpy(pof_put_block(pof, text.size()).at, text.data(), text.size());
}

void pof_put_text(PofBuffer& pof, std::string_view text) {
    pof_put_i32(pof, static_cast<int32_t>(text.size()));
    pof_put_chars(pof, text);
}

// The offset must lie inside bytes already written.
void pof_patch_i32(PofBuffer& pof, uint32_t offset, int32_t value) {
    store_u32(pof.data.get() + offset, static_cast<uint32_t>(value));
}

void pof_patch_f32(PofBuffer& pof, uint32_t offset, float value) {
    store_u32(pof.data.get() + offset, std::bit_cast<uint32_t>(value));
}

uint32_t pof_begin_chunk(PofBuffer& pof, uint32_t id) {
    pof_put_u32(pof, id);
    uint32_t size_offset = pof.pof_pos();
    pof_put_u32(pof, SIZE_PLACEHOLDER);
    return size_offset;
}

void pof_end_chunk(PofBuffer& pof, uint32_t size_offset) {
    // Counts from just past the size field: with the field at 4 and the buffer at 20, the size is
    // 20 - 8 = 12.
    pof_patch_i32(pof, size_offset, static_cast<int32_t>(pof.pof_pos() - (size_offset + 4)));
}

uint32_t pof_begin_op(PofBuffer& pof, int32_t opcode) {
    uint32_t start = pof.pof_pos();
    pof_put_i32(pof, opcode);
    pof_put_u32(pof, SIZE_PLACEHOLDER);
    return start;
}

void pof_end_op(PofBuffer& pof, uint32_t op_start) {
    // Counts from the opcode's first byte, so the head is included.
    pof_patch_i32(pof, op_start + 4, static_cast<int32_t>(pof.pof_pos() - op_start));
}

} // namespace kf
