// Accessors read with every size checked: the library parses the JSON into
// numbers, but a number of the file is not trusted until its bytes are
// known to lie inside their buffer view and that view inside its buffer.
#include "gltf/gltf_parts.h"

#include "base/bytes.h"
#include "base/keelforge.h"

#include <algorithm>

namespace kf::gltf {

namespace {

// More elements than this in an accessor without a buffer view (all zeros,
// which the file need not store) would take memory for nothing: no scene of
// the converter's limits comes near it.
constexpr size_t MAX_ZERO_ELEMENTS = size_t{1} << 24;

// Bytes per component for each component type glTF defines; 0 for any other type, which allowed()
// turns away before read_accessor or apply_sparse derive a size from it.
size_t component_size(int type) {
    switch (type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
    default: return 0;
    }
}

// Components per element: 3 for positions and normals, 2 for texture coordinates, 1 for indices.
// The return after the switch covers a value outside the enum.
size_t width_of(Use use) {
    switch (use) {
    case Use::POSITION:
    case Use::NORMAL: return 3;
    case Use::TEXCOORD: return 2;
    case Use::INDICES: return 1;
    }
    return 1;
}

// The accessor type each use requires; read_accessor refuses an accessor whose declared type
// differs, so the width from width_of always matches what the file declares.
int type_of(Use use) {
    switch (use) {
    case Use::POSITION:
    case Use::NORMAL: return TINYGLTF_TYPE_VEC3;
    case Use::TEXCOORD: return TINYGLTF_TYPE_VEC2;
    case Use::INDICES: return TINYGLTF_TYPE_SCALAR;
    }
    return TINYGLTF_TYPE_SCALAR;
}

// Used only in error lines; a type the format lacks is shown by its number.
std::string type_name(int type) {
    switch (type) {
    case TINYGLTF_TYPE_SCALAR: return "SCALAR";
    case TINYGLTF_TYPE_VEC2: return "VEC2";
    case TINYGLTF_TYPE_VEC3: return "VEC3";
    case TINYGLTF_TYPE_VEC4: return "VEC4";
    case TINYGLTF_TYPE_MAT2: return "MAT2";
    case TINYGLTF_TYPE_MAT3: return "MAT3";
    case TINYGLTF_TYPE_MAT4: return "MAT4";
    default: return "type " + std::to_string(type);
    }
}

std::string component_name(int type) {
    switch (type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE: return "BYTE";
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return "UNSIGNED_BYTE";
    case TINYGLTF_COMPONENT_TYPE_SHORT: return "SHORT";
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return "UNSIGNED_SHORT";
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: return "UNSIGNED_INT";
    case TINYGLTF_COMPONENT_TYPE_FLOAT: return "FLOAT";
    default: return "component type " + std::to_string(type);
    }
}

// Each name carries its article, so the error line reads "is not what a position takes".
const char* use_name(Use use) {
    switch (use) {
    case Use::POSITION: return "a position";
    case Use::NORMAL: return "a normal";
    case Use::TEXCOORD: return "a texture coordinate";
    case Use::INDICES: return "an index";
    }
    return "";
}

// Indices are unsigned integers; the attributes floats, or integers (plain
// or normalised) as KHR_mesh_quantization allows them.
bool allowed(Use use, int type, bool normalized) {
    // Example: a normalised UNSIGNED_SHORT is allowed for a texture coordinate but never for
    // indices, and UNSIGNED_INT is allowed only for indices.
    if (use == Use::INDICES)
        return !normalized && (type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
                               type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ||
                               type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT);
    // Floats cannot be normalised; only the integer component types may be.
    if (type == TINYGLTF_COMPONENT_TYPE_FLOAT) return !normalized;
    return type == TINYGLTF_COMPONENT_TYPE_BYTE || type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
           type == TINYGLTF_COMPONENT_TYPE_SHORT || type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
}

// One component at `p`: little-endian, normalised integers as glTF scales
// them (a signed one's lowest value gives -1 too).
double component(const uint8_t* p, int type, bool normalized) {
    // Example: a normalised BYTE of 0x80 is -128, and -128 / 127 is about -1.008, which std::max
    // raises to -1; a normalised UNSIGNED_BYTE of 255 gives 1.0. UNSIGNED_INT is not scaled
    // because allowed() admits it only for indices, which are never normalised.
    switch (type) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT: return static_cast<double>(le_f32(p));
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: return static_cast<double>(le_u32(p));
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
        const double v = static_cast<int8_t>(p[0]);
        return normalized ? std::max(v / 127.0, -1.0) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return normalized ? p[0] / 255.0 : p[0];
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
        const double v = static_cast<int16_t>(le_u16(p));
        return normalized ? std::max(v / 32767.0, -1.0) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return normalized ? le_u16(p) / 65535.0 : le_u16(p);
    default: return 0.0;
    }
}

// Whether `count` elements of `element` bytes, the first at `offset` and
// each `stride` after the one before, end within `length` bytes.
bool fits(size_t offset, size_t count, size_t stride, size_t element, size_t length) {
    // Testing the offset first keeps length - offset from wrapping below zero in the steps after
    // it.
    if (offset > length) return false;
    // No elements take no bytes, so any offset up to and including length fits.
    if (count == 0) return true;
    if (element > length - offset) return false;
    // The last element ends at offset + (count - 1) * stride + element; dividing instead of
    // multiplying keeps the test from overflowing. Example: offset 4, count 3, stride and element
    // 12 fit in 40 bytes, since (40 - 4 - 12) / 12 = 2, but not in 39, since 23 / 12 = 1. Every
    // caller passes a stride above 0.
    return count - 1 <= (length - offset - element) / stride;
}

// Replaces the elements a sparse accessor lists with its own values.
void apply_sparse(const tinygltf::Model& g, const tinygltf::Accessor& a, size_t width, const std::string& where,
                  std::vector<double>& values) {
    const auto& sparse = a.sparse;
    // A negative count, or more entries than the accessor has elements, is refused before any size
    // is derived from it.
    if (sparse.count < 0 || static_cast<size_t>(sparse.count) > a.count)
        throw Fatal(" Error: glTF " + where + ": " + std::to_string(sparse.count) + " sparse entries for " +
                    std::to_string(a.count) + " elements");
    const auto count = static_cast<size_t>(sparse.count);
    const int index_type = sparse.indices.componentType;
    // Sparse indices follow the rule for vertex indices, so index_size is 1, 2 or 4.
    if (!allowed(Use::INDICES, index_type, false))
        throw Fatal(" Error: glTF " + where + ": sparse indices of component type " + std::to_string(index_type));
    const std::span<const uint8_t> index_bytes = view_bytes(g, sparse.indices.bufferView, where);
    const std::span<const uint8_t> value_bytes = view_bytes(g, sparse.values.bufferView, where);
    const size_t index_size = component_size(index_type), size = component_size(a.componentType);
    // Both lists are tightly packed, so each stride equals its element size. The negative offsets
    // are checked first because they are then cast to size_t.
    if (sparse.indices.byteOffset < 0 || sparse.values.byteOffset < 0 ||
        !fits(static_cast<size_t>(sparse.indices.byteOffset), count, index_size, index_size, index_bytes.size()) ||
        !fits(static_cast<size_t>(sparse.values.byteOffset), count, width * size, width * size, value_bytes.size()))
        throw Fatal(" Error: glTF " + where + ": its sparse entries lie outside their buffer views");
    const uint8_t* indices = index_bytes.data() + sparse.indices.byteOffset;
    const uint8_t* entries = value_bytes.data() + sparse.values.byteOffset;
    for (size_t k = 0; k < count; ++k) {
        // Entries are applied in order, so when two name the same element the later one's values
        // remain.
        const auto at = static_cast<size_t>(component(indices + k * index_size, index_type, false));
        // values holds a.count * width doubles, so this bound keeps the writes below inside it.
        if (at >= a.count)
            throw Fatal(" Error: glTF " + where + ": sparse entry " + std::to_string(k) + " names element " +
                        std::to_string(at) + " of " + std::to_string(a.count));
        for (size_t c = 0; c < width; ++c)
            values[at * width + c] = component(entries + (k * width + c) * size, a.componentType, a.normalized);
    }
}

} // namespace

// The returned span points into g's buffer data and stays valid only while that data does. A view
// of zero bytes is accepted at any offset up to the buffer's size.
std::span<const uint8_t> view_bytes(const tinygltf::Model& g, int index, const std::string& where) {
    if (index < 0 || static_cast<size_t>(index) >= g.bufferViews.size())
        throw Fatal(" Error: glTF " + where + ": buffer view " + std::to_string(index) + " is not in the file");
    const tinygltf::BufferView& v = g.bufferViews[static_cast<size_t>(index)];
    if (v.buffer < 0 || static_cast<size_t>(v.buffer) >= g.buffers.size())
        throw Fatal(" Error: glTF buffer view " + std::to_string(index) + ": buffer " + std::to_string(v.buffer) +
                    " is not in the file");
    const std::vector<unsigned char>& data = g.buffers[static_cast<size_t>(v.buffer)].data;
    // A count of 1 with the view's length as the element size checks byteOffset + byteLength <=
    // buffer size without overflowing.
    if (!fits(v.byteOffset, 1, 1, v.byteLength, data.size()))
        throw Fatal(" Error: glTF buffer view " + std::to_string(index) + " lies outside its buffer (" +
                    std::to_string(v.byteLength) + " bytes at " + std::to_string(v.byteOffset) + ", buffer of " +
                    std::to_string(data.size()) + ")");
    return {data.data() + v.byteOffset, v.byteLength};
}

// Returns the accessor's elements as doubles, component c of element i at i * width + c, once its
// index exists, its type and component type suit `use` and every byte it reads lies inside its
// view. `where_used` names the caller's object in the type error, `where` the accessor in the
// rest.
std::vector<double> read_accessor(const tinygltf::Model& g, int index, Use use, const std::string& where_used) {
    if (index < 0 || static_cast<size_t>(index) >= g.accessors.size())
        throw Fatal(" Error: glTF " + where_used + ": accessor " + std::to_string(index) + " is not in the file");
    const tinygltf::Accessor& a = g.accessors[static_cast<size_t>(index)];
    const std::string where = "accessor " + std::to_string(index);
    if (a.type != type_of(use) || !allowed(use, a.componentType, a.normalized))
        throw Fatal(" Error: glTF " + where + " (" + where_used + "): " + (a.normalized ? "normalised " : "") +
                    type_name(a.type) + " of " + component_name(a.componentType) + " is not what " + use_name(use) +
                    " takes");
    const size_t width = width_of(use), size = component_size(a.componentType), element = width * size;
    std::vector<double> values;
    // With no buffer view every element starts as zero, and only sparse entries can change that.
    if (a.bufferView < 0) {
        // No stored elements: all zero, unless sparse entries give some.
        if (a.count > MAX_ZERO_ELEMENTS)
            throw Fatal(" Error: glTF " + where + ": " + std::to_string(a.count) + " elements without a buffer view");
        // After the cap, a.count * width is at most 3 * 2^24 doubles.
        values.assign(a.count * width, 0.0);
    } else {
        const std::span<const uint8_t> bytes = view_bytes(g, a.bufferView, where);
        const size_t given_stride = g.bufferViews[static_cast<size_t>(a.bufferView)].byteStride;
        // A stride of 0 means the elements follow one another at their own size, e.g. 12 bytes for
        // a float VEC3.
        const size_t stride = given_stride == 0 ? element : given_stride;
        // A shorter stride would make each element overlap the next.
        if (stride < element)
            throw Fatal(" Error: glTF " + where + ": its stride of " + std::to_string(stride) +
                        " bytes is shorter than its elements of " + std::to_string(element));
        if (!fits(a.byteOffset, a.count, stride, element, bytes.size()))
            throw Fatal(" Error: glTF " + where + ": " + std::to_string(a.count) + " elements at " +
                        std::to_string(a.byteOffset) + " run past the end of its buffer view (" +
                        std::to_string(bytes.size()) + " bytes)");
        values.resize(a.count * width);
        const uint8_t* first = bytes.data() + a.byteOffset;
        // FLOAT is never normalised here (allowed() refuses it), so reading le_f32 directly gives
        // the same values component() would, without its switch per component.
        if (a.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) {
            // Most files store floats: read them without asking each time.
            for (size_t i = 0; i < a.count; ++i)
                for (size_t c = 0; c < width; ++c) values[i * width + c] = le_f32(first + i * stride + c * size);
        } else {
            for (size_t i = 0; i < a.count; ++i)
                for (size_t c = 0; c < width; ++c)
                    values[i * width + c] = component(first + i * stride + c * size, a.componentType, a.normalized);
        }
    }
    // Sparse entries are laid over the base values afterwards, whether those came from a view or
    // are the zeros above.
    if (a.sparse.isSparse) apply_sparse(g, a, width, where, values);
    return values;
}

} // namespace kf::gltf
