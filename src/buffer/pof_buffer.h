// The output buffer: the whole POF file is assembled here before it is written.
#pragma once

#include "base/keelforge.h"
#include "format/pof_format.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace kf {

// Written into every size field until its real value is known.
constexpr uint32_t SIZE_PLACEHOLDER = 0x01234567;

// Bytes of the file so far; pof_pos is their count. The buffer grows as
// needed, so any model fits; room it makes is filled by the writes, never
// cleared first.
struct PofBuffer {
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
    size_t capacity = 0;

    uint32_t pof_pos() const { return static_cast<uint32_t>(size); }
    // The bytes written, for the file; a copy of them, for a test to compare.
    std::span<const uint8_t> view() const { return {data.get(), size}; }
    std::vector<uint8_t> bytes() const { return {data.get(), data.get() + size}; }
    void reserve(size_t n);
    void clear() { size = 0; }
};

// A record of known size that the buffer has made room for, filled value
// after value through a plain pointer: the buffer grows once per record
// instead of once per value, for the opcodes the tree writer makes by the
// thousand. The values land exactly as the single-value writes put them.
struct PofBlock {
    uint8_t* at;

    void u8(uint8_t value) { *at++ = value; }
    // On a little-endian machine a value's own bytes are the file's.
    void u16(uint16_t value) {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(at, &value, 2);
        } else {
            at[0] = static_cast<uint8_t>(value);
            at[1] = static_cast<uint8_t>(value >> 8);
        }
        at += 2;
    }
    void u32(uint32_t value) {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(at, &value, 4);
        } else {
            at[0] = static_cast<uint8_t>(value);
            at[1] = static_cast<uint8_t>(value >> 8);
            at[2] = static_cast<uint8_t>(value >> 16);
            at[3] = static_cast<uint8_t>(value >> 24);
        }
        at += 4;
    }
    void i32(int32_t value) { u32(static_cast<uint32_t>(value)); }
    void f32(float value) { u32(std::bit_cast<uint32_t>(value)); }
    void point(const vec3& v) {
        f32(v.x);
        f32(v.y);
        f32(v.z);
    }
};

// Appends n bytes, to be filled at once, and returns the writer that fills them.
inline PofBlock pof_put_block(PofBuffer& pof, size_t n) {
    if (pof.capacity - pof.size < n) pof.reserve(std::max(2 * pof.capacity, pof.size + n));
    uint8_t* at = pof.data.get() + pof.size;
    pof.size += n;
    return {at};
}

// An opcode of known size, head included: writes its head with the size
// and returns the writer for the size - OP_HEAD_SIZE bytes of its body.
inline PofBlock pof_put_op(PofBuffer& pof, int32_t opcode, uint32_t size) {
    PofBlock block = pof_put_block(pof, size);
    block.i32(opcode);
    block.u32(size);
    return block;
}

// The writes of single values.
inline void pof_put_u8(PofBuffer& pof, uint8_t value) { pof_put_block(pof, 1).u8(value); }
inline void pof_put_u16(PofBuffer& pof, uint16_t value) { pof_put_block(pof, 2).u16(value); }
inline void pof_put_u32(PofBuffer& pof, uint32_t value) { pof_put_block(pof, 4).u32(value); }
inline void pof_put_i32(PofBuffer& pof, int32_t value) { pof_put_u32(pof, static_cast<uint32_t>(value)); }
inline void pof_put_f32(PofBuffer& pof, float value) { pof_put_u32(pof, std::bit_cast<uint32_t>(value)); }
inline void pof_put_vec3(PofBuffer& pof, const vec3& v) {
    pof_put_f32(pof, v.x);
    pof_put_f32(pof, v.y);
    pof_put_f32(pof, v.z);
}
void pof_put_chars(PofBuffer& pof, std::string_view text);
// Counted text: int32 length, then the characters, no terminator.
void pof_put_text(PofBuffer& pof, std::string_view text);
void pof_patch_i32(PofBuffer& pof, uint32_t offset, int32_t value);
void pof_patch_f32(PofBuffer& pof, uint32_t offset, float value);

// Chunk head; returns the offset of its size field. The size excludes the head.
uint32_t pof_begin_chunk(PofBuffer& pof, uint32_t id);
void pof_end_chunk(PofBuffer& pof, uint32_t size_offset);
// Opcode header; returns the opcode's first byte. The size includes the header.
uint32_t pof_begin_op(PofBuffer& pof, int32_t opcode);
void pof_end_op(PofBuffer& pof, uint32_t op_start);

} // namespace kf
