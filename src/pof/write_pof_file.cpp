#include "pof/pof.h"

#include "base/output_file.h"

namespace kf {

namespace {

// More bytes than the file of `model` can take: a generous share of each
// chunk's fixed fields, each point list entry, and for each polygon its
// opcode with the tree's nodes, boxes and list ends around it. Reserving it
// once means the buffer is never copied while it grows, and the pages
// beyond what is written are never touched.
size_t pof_size_bound(const Model& model) {
    size_t bound = 4096;
    for (const std::string& t : model.texture_name) bound += 4 + t.size();
    for (const Segment& s : model.segment) bound += 512 + s.name.size();
    bound += 16 * size_t{model.Vcount()} + 12 * size_t{model.n_normals()};
    for (const ModelPoly& p : model.model_poly) bound += 256 + 12 * size_t{p.n_points};
    return bound;
}

} // namespace

void assemble_pof(const Model& model, FILE* out, const PofSink& emit) {
    std::fprintf(out, "\n Finding BSP data\n");
    std::fprintf(out, " Vcount = %d\n", static_cast<int>(model.Vcount()));
    std::fprintf(out, " Pcount = %d\n", static_cast<int>(model.Pcount()));
    std::fprintf(out, " Scount = %d\n", static_cast<int>(model.Scount));
    std::fprintf(out, " chunknum = %d\n", static_cast<int>(model.chunknum));

    PofBuffer pof;
    pof.reserve(pof_size_bound(model));
    // Every offset the file stores counts within its own chunk, so the
    // buffer can start afresh after each one.
    auto chunk_done = [&] {
        if (!emit) return;
        emit(pof.view());
        pof.clear();
    };
    Slots slots(model);
    pof_put_u32(pof, POF_MAGIC);
    pof_put_i32(pof, POF_VERSION);
    write_txtr_chunk(pof, model);
    write_hdr2_chunk(pof, model);
    chunk_done();
    for (uint32_t s = 0; s < model.Scount; ++s)
        if (model.shield_segment == 0 || static_cast<int32_t>(s) != model.shield_segment) {
            write_obj2_chunk(pof, slots, model, s, out);
            chunk_done();
        }
    write_shld_chunk(pof, slots, model, out);
    write_pinf_chunk(pof);
    chunk_done();
}

std::vector<uint8_t> assemble_pof(const Model& model, FILE* out) {
    std::vector<uint8_t> file;
    file.reserve(pof_size_bound(model));
    assemble_pof(model, out, [&](std::span<const uint8_t> chunk) { file.insert(file.end(), chunk.begin(), chunk.end()); });
    return file;
}

void write_pof_file(const Model& model, FILE* out, const std::string& path) {
    OutputFile f;
    open_output(f, path);
    assemble_pof(model, out, [&](std::span<const uint8_t> chunk) { write_output(f, chunk); });
    if (!commit_output(f)) throw Fatal(" Error: cannot write " + f.path + ": " + output_failure(f));
}

} // namespace kf
