/*
 * Builds one undamaged conversion of the rich scene and a table of named damages to copies of it.
 * pristine converts the scene, records its chunk heads from the raw bytes and parses it. Damages
 * can then find each field by chunk id, by subobject data start or by opcode position in the
 * parsed model, not by fixed numbers. Each table entry pairs a name and an expected text fragment
 * with a lambda. The lambda edits the byte vector in place and returns the file offset where the
 * problem should be reported. The small helpers write little-endian int32 fields through put_i32
 * and return that offset, so most lambdas are a single call.
 */
#include "pofinfo/support/corruptions.h"

#include <stdexcept>

namespace pft {

// The lambda runs once, on the first call, under C++ static initialisation, and every later call
// returns the same object. All tests therefore share one conversion, and every offset found
// through p describes the undamaged file.
const Pristine& pristine() {
    static const Pristine p = [] {
        Pristine q;
        q.pof = convert(rich_scene());
        q.chunks = chunk_heads(q.pof);
        // op() and data() read the parsed subobjects, so every opcode and model data offset comes
        // from this parse of the undamaged bytes.
        q.model = pofread::parse(q.pof);
        return q;
    }();
    return p;
}

namespace {

using Bytes = std::vector<uint8_t>;

// Adds `delta` to the int32 at `offset` and returns `at`.
size_t bump(Bytes& b, size_t offset, int32_t delta, size_t at) {
    // This is a signed int32 addition. get_i32 and put_i32 throw out_of_range if the four bytes
    // run past the vector, so a stale offset fails loudly rather than writing elsewhere.
    put_i32(b, offset, get_i32(b, offset) + delta);
    return at;
}
// Overwrites the int32 at offset and returns at, the expected report offset, which can differ from
// the field written. For example, a count may be reported where the data it counts runs out.
size_t set(Bytes& b, size_t offset, int32_t value, size_t at) {
    put_i32(b, offset, value);
    return at;
}
// This is the common case, where the problem is reported at the field that was overwritten.
size_t set(Bytes& b, size_t offset, int32_t value) { return set(b, offset, value, offset); }
// Overwrites the four id bytes of a chunk head with the first four characters of id; no terminator
// is written, and the size field is untouched.
size_t rename(Bytes& b, size_t head, const char* id) {
    for (size_t i = 0; i < 4; ++i) b[head + i] = static_cast<uint8_t>(id[i]);
    return head;
}

// These are opcode ids passed to Pristine::op, with 0 used directly for OP_EOF. The table's
// messages name id 1 as OP_DEFPOINTS and treat 9 as unknown.
constexpr int32_t FLAT = 2, TMAP = 3, SORT = 4, BOX = 5;

} // namespace

// The table is built on the first call and returned by reference. Each lambda expects b to hold
// pristine().pof with no earlier damage. Offsets come from p, and several lambdas read fields back
// from b, so both must describe the same bytes.
const std::vector<Corruption>& corruptions() {
    // Entries are grouped by the part of the file they reach. The order only affects the order in
    // which parameterised tests run and report.
    static const std::vector<Corruption> table = {
        // File head and chunk framing.
        {"BadMagic", "magic \"PSPO\"", [](Bytes& b, const Pristine&) { b[0] = 'X'; return size_t{0}; }},
        {"BadVersion", "version 2117", [](Bytes& b, const Pristine&) { return set(b, 4, 2117); }},
        {"ShortHead", "too short", [](Bytes& b, const Pristine&) { b.resize(6); return size_t{0}; }},
        {"NegativeChunkSize", "size -1 is negative", [](Bytes& b, const Pristine& p) { return set(b, p.head("HDR2") + 4, -1); }},
        {"ChunkPastEnd", "past the end of the file",
         [](Bytes& b, const Pristine& p) { return set(b, p.head("PINF") + 4, 1000); }},
        {"TrailingBytes", "too few for a chunk head",
         [](Bytes& b, const Pristine&) { b.insert(b.end(), {1, 2, 3}); return b.size() - 3; }},
        {"ChunkAfterPinf", "TXTR chunk after PINF",
         [](Bytes& b, const Pristine&) { b.insert(b.end(), {'T', 'X', 'T', 'R', 0, 0, 0, 0}); return b.size() - 8; }},
        {"NoPinf", "no PINF chunk", [](Bytes& b, const Pristine& p) { rename(b, p.head("PINF"), "PINX"); return b.size(); }},
        {"Obj2BeforeHdr2", "OBJ2 chunk before the HDR2", [](Bytes& b, const Pristine& p) { return rename(b, p.head("HDR2"), "OBJ2"); }},
        {"SecondHdr2", "a second HDR2", [](Bytes& b, const Pristine& p) { return rename(b, p.head("OBJ2", 1), "HDR2"); }},
        {"Obj2AfterShld", "OBJ2 chunk after the SHLD", [](Bytes& b, const Pristine& p) { return rename(b, p.head("PINF"), "OBJ2"); }},
        {"TxtrAfterHdr2", "TXTR chunk after HDR2", [](Bytes& b, const Pristine& p) { return rename(b, p.head("OBJ2", 2), "TXTR"); }},

        // TXTR.
        {"TextureNameNegative", "negative length", [](Bytes& b, const Pristine& p) { return set(b, p.body("TXTR") + 4, -1); }},
        {"TextureCountTooLarge", "cannot fit", [](Bytes& b, const Pristine& p) { return set(b, p.body("TXTR"), 1 << 30); }},
        {"TextureCountOneMore", "TXTR texture name runs past",
         [](Bytes& b, const Pristine& p) { return bump(b, p.body("TXTR"), 1, p.body("HDR2") - 8); }},

        // HDR2.
        {"Hdr2SizeShort", "HDR2 light count runs past",
         [](Bytes& b, const Pristine& p) { return bump(b, p.head("HDR2") + 4, -4, p.body("HDR2") + 104 + 4 * 3 - 4); }},
        {"Hdr2SizeLong", "fields end 4 bytes before",
         [](Bytes& b, const Pristine& p) { return bump(b, p.head("HDR2") + 4, 4, p.body("HDR2") + 104 + 4 * 3); }},
        {"SubobjectCount", "HDR2 subobject count 5, but the file holds 6 OBJ2",
         [](Bytes& b, const Pristine& p) { return set(b, p.body("HDR2") + 8, 5); }},
        {"SubobjectCountNegative", "HDR2 subobject count -1 is negative",
         [](Bytes& b, const Pristine& p) { return set(b, p.body("HDR2") + 8, -1); }},
        {"DetailOutOfRange", "detail level 1 is subobject 6", [](Bytes& b, const Pristine& p) { return set(b, p.body("HDR2") + 44, 6); }},
        {"DebrisNegative", "debris entry 0 is subobject -1", [](Bytes& b, const Pristine& p) { return set(b, p.body("HDR2") + 52, -1); }},
        {"DetailCountTooLarge", "HDR2 detail count 100 cannot fit",
         [](Bytes& b, const Pristine& p) { return set(b, p.body("HDR2") + 36, 100); }},
        {"LightCount", "light count is 2", [](Bytes& b, const Pristine& p) { return set(b, p.body("HDR2") + 104 + 4 * 3 - 4, 2); }},

        // OBJ2 fields.
        {"SubobjectNumber", "subobject number 4, expected 1", [](Bytes& b, const Pristine& p) { return set(b, p.body("OBJ2", 1), 4); }},
        {"ParentTooLarge", "parent 7 is neither", [](Bytes& b, const Pristine& p) { return set(b, p.body("OBJ2", 2) + 8, 7); }},
        {"ParentBelowMinusOne", "parent -2 is neither", [](Bytes& b, const Pristine& p) { return set(b, p.body("OBJ2", 2) + 8, -2); }},
        {"ParentOnePastTheLast", "parent 6 is neither", [](Bytes& b, const Pristine& p) { return set(b, p.body("OBJ2", 2) + 8, 6); }},
        {"ParentIsItself", "subobject 2 \"barrel\" is its own ancestor",
         [](Bytes& b, const Pristine& p) { return set(b, p.body("OBJ2", 2) + 8, 2); }},
        // The turret under the barrel, which is under the turret.
        {"ParentChainLoops", "subobject 1 \"turret\" is its own ancestor",
         [](Bytes& b, const Pristine& p) { return set(b, p.body("OBJ2", 1) + 8, 2); }},
        {"NameLengthPastChunk", "OBJ2 name runs past",
         [](Bytes& b, const Pristine& p) { return set(b, p.body("OBJ2") + 60, 100000, p.body("OBJ2") + 64); }},
        {"ModelDataSizeLarger", "model data size",
         [](Bytes& b, const Pristine& p) { return bump(b, p.data(0) - 4, 4, p.data(0) - 4); }},
        {"ModelDataSizeSmaller", "model data size",
         [](Bytes& b, const Pristine& p) { return bump(b, p.data(1) - 4, -8, p.data(1) - 4); }},

        // The point list.
        {"DefpointsId", "starts with opcode 2, not OP_DEFPOINTS", [](Bytes& b, const Pristine& p) { return set(b, p.data(0), 2); }},
        {"DefpointsSize", "OP_DEFPOINTS size", [](Bytes& b, const Pristine& p) { return bump(b, p.data(0) + 4, 12, p.data(0) + 4); }},
        {"DefpointsDataOffset", "data offset 32, expected 28 for 8 vertices",
         [](Bytes& b, const Pristine& p) { return bump(b, p.data(0) + 16, 4, p.data(0) + 16); }},
        {"DefpointsNormalCounts", "its vertices own",
         [](Bytes& b, const Pristine& p) { ++b[p.data(0) + 20]; return p.data(0) + 12; }},
        {"DefpointsVertexCountHuge", "data offset",
         [](Bytes& b, const Pristine& p) { return set(b, p.data(0) + 8, 0x7ffffff0, p.data(0) + 16); }},

        // Opcode sizes and kinds.
        {"FlatpolySize", "OP_FLATPOLY has size", [](Bytes& b, const Pristine& p) { return bump(b, p.op(0, FLAT) + 4, 4, p.op(0, FLAT) + 4); }},
        {"TmappolyCornersNegative", "corner count -1 is negative",
         [](Bytes& b, const Pristine& p) { return set(b, p.op(0, TMAP) + 36, -1); }},
        {"TmappolyCornersMore", "OP_TMAPPOLY has size",
         [](Bytes& b, const Pristine& p) { return bump(b, p.op(0, TMAP) + 36, 1, p.op(0, TMAP) + 4); }},
        {"TmappolyCornersHuge", "OP_TMAPPOLY has size",
         [](Bytes& b, const Pristine& p) { return set(b, p.op(0, TMAP) + 36, 0x7fffffff, p.op(0, TMAP) + 4); }},
        {"BoundboxSize", "OP_BOUNDBOX has size 36", [](Bytes& b, const Pristine& p) { return bump(b, p.op(0, BOX) + 4, 4, p.op(0, BOX) + 4); }},
        {"SortnormSize", "OP_SORTNORM has size 84", [](Bytes& b, const Pristine& p) { return bump(b, p.op(0, SORT) + 4, 4, p.op(0, SORT) + 4); }},
        {"EofSize", "OP_EOF has size 8",
         [](Bytes& b, const Pristine& p) { return set(b, p.op(0, 0) + 4, 8); }},
        {"UnknownOpcode", "unknown opcode 9", [](Bytes& b, const Pristine& p) { return set(b, p.op(0, BOX), 9); }},
        {"DefpointsInList", "OP_DEFPOINTS inside an opcode list", [](Bytes& b, const Pristine& p) { return set(b, p.op(0, BOX), 1); }},
        {"NoClosingEof", "does not end with an OP_EOF",
         [](Bytes& b, const Pristine& p) { return set(b, p.data(1) + p.model.subobjects[1].data_size - 8, 5); }},

        // Sorting node offsets.
        {"SortnormFront", "front offset 92, expected 88", [](Bytes& b, const Pristine& p) { return bump(b, p.op(0, SORT) + 36, 4, p.op(0, SORT) + 36); }},
        {"SortnormBackOutside", "back offset 2147483392 lies outside",
         [](Bytes& b, const Pristine& p) {
             // All sorting node list offsets are relative to the node at o. The three lists after
             // back are moved first, each 8 bytes (one OP_EOF) past the one before, as in a fresh
             // file, so only back is out of range.
             const size_t o = p.op(0, SORT);
             // Keep prelist and the two after it consistent so that only back is wrong.
             set(b, o + 44, 0x7fffff08);
             set(b, o + 48, 0x7fffff10);
             set(b, o + 52, 0x7fffff18);
             // Back is written last and its own field is returned as the report offset; 0x7fffff00
             // is the 2147483392 in the message.
             return set(b, o + 40, 0x7fffff00);
         }},
        {"SortnormPrelistOnBack", "prelist offset",
         [](Bytes& b, const Pristine& p) { return set(b, p.op(0, SORT) + 44, get_i32(b, p.op(0, SORT) + 40), p.op(0, SORT) + 44); }},
        {"SortnormPostlist", "postlist offset", [](Bytes& b, const Pristine& p) { return bump(b, p.op(0, SORT) + 48, 8, p.op(0, SORT) + 48); }},
        {"SortnormOnline", "online offset", [](Bytes& b, const Pristine& p) { return bump(b, p.op(0, SORT) + 52, -4, p.op(0, SORT) + 52); }},
        {"SortnormBackMisaligned", "multiple of 4",
         [](Bytes& b, const Pristine& p) {
             const size_t o = p.op(0, SORT);
             // bump's return is discarded. The back offset B becomes B + 2, which is no longer a
             // multiple of 4.
             bump(b, o + 40, 2, 0);
             // The problem lies where the new back offset points, at o + B + 2, read back from b
             // after the bump.
             return o + static_cast<size_t>(get_i32(b, o + 40));
         }},
        {"SortnormListsOverlap", "overlaps another opcode",
         [](Bytes& b, const Pristine& p) {
             // The three empty lists move back by 8 bytes onto the last OP_EOF
             // of the back part, which the back list has already reached.
             const size_t o = p.op(0, SORT);
             // All three offsets drop by 8, so their 8-byte spacing and order are kept and only
             // their place changes.
             for (size_t field : {size_t{44}, size_t{48}, size_t{52}}) bump(b, o + field, -8, 0);
             // The report offset is the node plus the moved prelist offset, where the overlap
             // begins.
             return o + static_cast<size_t>(get_i32(b, o + 44));
         }},
        {"ListIntoClosingEof", "runs into the closing OP_EOF",
         [](Bytes& b, const Pristine& p) {
             // The root's three empty lists move 8 bytes on: the last lands on
             // the OP_EOF that closes the model data.
             const size_t o = p.op(0, SORT);
             // The three offsets each grow by 8, keeping their spacing.
             for (size_t field : {size_t{44}, size_t{48}, size_t{52}}) bump(b, o + field, 8, 0);
             // The report offset is where the moved online list now starts, on the closing OP_EOF.
             return o + static_cast<size_t>(get_i32(b, o + 52));
         }},
        {"GapInModelData", "8 bytes of the model data of subobject 4 are reached by no opcode list",
         [](Bytes& b, const Pristine& p) {
             // Eight bytes that no list reaches, just before the closing OP_EOF
             // of the debris piece, with both sizes grown to match.
             const size_t data = p.data(4), end = data + p.model.subobjects[4].data_size;
             // The last 8 bytes of the model data are the closing OP_EOF, so inserting at end - 8
             // puts the zeros just before it.
             b.insert(b.begin() + static_cast<ptrdiff_t>(end - 8), 8, uint8_t{0});
             // The insertion lies after both size fields, so the offsets taken from p for them
             // still hold. The OBJ2 chunk size and the model data size each grow by 8 to take in
             // the new bytes.
             bump(b, p.head("OBJ2", 4) + 4, 8, 0);
             bump(b, data - 4, 8, 0);
             // The problem is reported at the start of subobject 4's model data, not at the gap
             // itself.
             return data;
         }},

        // Slots.
        {"VertexSlot", "vertex slot 8 is not below the 8 points",
         [](Bytes& b, const Pristine& p) {
             // +44 is the first corner's vertex slot, past the 44-byte flat polygon head. The slot
             // is a uint16 written low byte first, so it becomes 8, one past the last of 8 points.
             const size_t c = p.op(0, FLAT) + 44;
             b[c] = 8;
             b[c + 1] = 0;
             return c;
         }},
        {"NormalSlot", "normal slot 65535", [](Bytes& b, const Pristine& p) {
             // This is the first textured polygon of subobject 1. Its corners are 12 bytes each
             // from +44, so +44 + 24 is the third corner and +2 its normal slot.
             const size_t c = p.op(1, TMAP) + 44 + 12 * 2 + 2;
             // Both bytes at 0xff make the little-endian uint16 65535, the value the message
             // expects.
             b[c] = 0xff;
             b[c + 1] = 0xff;
             return c;
         }},

        // SHLD.
        {"ShieldVertex", "vertex 4 is not below the vertex count 4",
         [](Bytes& b, const Pristine& p) { return set(b, p.body("SHLD") + 4 + 12 * 4 + 4 + 12, 4); }},
        {"ShieldNeighbourBelowMinusOne", "neighbour -2",
         [](Bytes& b, const Pristine& p) { return set(b, p.body("SHLD") + 4 + 12 * 4 + 4 + 36 + 24 + 4, -2); }},
        {"ShieldNeighbourTooLarge", "neighbour 4 is neither",
         [](Bytes& b, const Pristine& p) { return set(b, p.body("SHLD") + 4 + 12 * 4 + 4 + 36 * 3 + 24 + 8, 4); }},
        {"ShieldFaceCount", "SHLD face count 1000 cannot fit",
         [](Bytes& b, const Pristine& p) { return set(b, p.body("SHLD") + 4 + 12 * 4, 1000); }},
        {"ShieldVertexCountNegative", "SHLD vertex count -3 is negative",
         [](Bytes& b, const Pristine& p) { return set(b, p.body("SHLD"), -3); }},
        {"ShieldSizeLong", "SHLD chunk: its fields end",
         [](Bytes& b, const Pristine& p) {
             // The size is read from b, which still equals the pristine bytes here, so head + 8 +
             // size is the chunk's current end.
             const size_t head = p.head("SHLD");
             const auto size = static_cast<size_t>(get_i32(b, head + 4));
             // Four more bytes inside the chunk, after its last face.
             b.insert(b.begin() + static_cast<ptrdiff_t>(head + 8 + size), {0, 0, 0, 0});
             // The chunk size grows by exactly the four inserted bytes, so the framing stays valid
             // and only the inner fields fall short.
             bump(b, head + 4, 4, 0);
             // The report offset is the old chunk end, where the fields stop, now 4 bytes before
             // the chunk does.
             return head + 8 + size;
         }},
    };
    return table;
}

// GoogleTest finds this overload by argument-dependent lookup and uses it to print a Corruption
// parameter, so test output shows the entry's name instead of its raw bytes.
void PrintTo(const Corruption& c, std::ostream* os) { *os << c.name; }

} // namespace pft
