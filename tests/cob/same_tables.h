// Compares the scene tables of a scene read from text with those of the
// binary scene it stands for, every float bit for bit or within the
// precision the text printed it with.
#pragma once

#include "cob/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

namespace kft {

// How far a float read back from text may be from the binary's: within
// `relative` of its size, or within `absolute` when it is that near zero.
// Both zero: the same bits.
struct Precision {
    double relative = 0.0;
    double absolute = 0.0;

    bool near(float got, float want) const {
        if (exact()) return std::bit_cast<uint32_t>(got) == std::bit_cast<uint32_t>(want);
        const double tolerance = std::max(relative * std::fabs(double{want}), absolute);
        return std::fabs(double{got} - double{want}) <= tolerance;
    }
    bool exact() const { return relative == 0.0 && absolute == 0.0; }
};

// A face's packed flat colour. Read back from six digits, a colour
// component x 255 may fall just under the whole number the binary's float
// reaches, and truncate to one lower (0.345098 x 255 = 87.99999 where the
// binary's float gives 88.0000).
inline bool colour_near(int32_t got, int32_t want, const Precision& p) {
    if (p.exact()) return got == want;
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = (got >> shift) & 0xff, b = (want >> shift) & 0xff;
        if (a != b && a + 1 != b) return false;
    }
    return true;
}

inline void expect_same_tables(const kf::Scene& got, const kf::Scene& want, const Precision& p) {
    EXPECT_EQ(got.chunknum, want.chunknum);
    ASSERT_EQ(got.cob_section.size(), want.cob_section.size());
    for (size_t i = 0; i < want.cob_section.size(); ++i) {
        const kf::CobSection &g = got.cob_section[i], &w = want.cob_section[i];
        SCOPED_TRACE("section " + std::to_string(i));
        EXPECT_EQ(g.name, w.name);
        EXPECT_EQ(g.parent, w.parent);
        EXPECT_TRUE(p.near(g.position.x, w.position.x) && p.near(g.position.y, w.position.y) &&
                    p.near(g.position.z, w.position.z));
    }

    ASSERT_EQ(got.cob_vcount(), want.cob_vcount());
    size_t far = 0;
    for (size_t i = 0; i < want.cob_vertex.size(); ++i) {
        const kf::CobVertex &g = got.cob_vertex[i], &w = want.cob_vertex[i];
        ASSERT_EQ(g.section, w.section) << "vertex " << i;
        ASSERT_EQ(g.chunk, w.chunk) << "vertex " << i;
        far += !p.near(g.position.x, w.position.x) || !p.near(g.position.y, w.position.y) ||
               !p.near(g.position.z, w.position.z);
    }
    EXPECT_EQ(far, 0u) << "vertices off their binary positions";

    ASSERT_EQ(got.UVcount(), want.UVcount());
    for (size_t i = 0; i < want.cob_uv.size(); ++i)
        ASSERT_TRUE(p.near(got.cob_uv[i].u, want.cob_uv[i].u) && p.near(got.cob_uv[i].v, want.cob_uv[i].v))
            << "texture vertex " << i;

    ASSERT_EQ(got.cob_pcount(), want.cob_pcount());
    for (size_t i = 0; i < want.cob_face.size(); ++i) {
        const kf::CobFace &g = got.cob_face[i], &w = want.cob_face[i];
        SCOPED_TRACE("face " + std::to_string(i));
        ASSERT_EQ(g.n_points, w.n_points);
        ASSERT_EQ(g.section, w.section);
        ASSERT_EQ(g.chunk, w.chunk);
        ASSERT_EQ(g.material_id, w.material_id);
        ASSERT_EQ(g.facet, w.facet);
        ASSERT_EQ(g.type, w.type);
        ASSERT_EQ(g.material_index, w.material_index);
        ASSERT_EQ(g.first_corner, w.first_corner);
        if (w.type == kf::FACE_FLAT)
            ASSERT_TRUE(colour_near(g.color_or_texture, w.color_or_texture, p)) << g.color_or_texture;
        else
            ASSERT_EQ(g.color_or_texture, w.color_or_texture);
    }
    ASSERT_EQ(got.cob_corner.size(), want.cob_corner.size());
    for (size_t i = 0; i < want.cob_corner.size(); ++i) {
        ASSERT_EQ(got.cob_corner[i].vertex, want.cob_corner[i].vertex) << "corner " << i;
        ASSERT_EQ(got.cob_corner[i].uv, want.cob_corner[i].uv) << "corner " << i;
    }

    ASSERT_EQ(got.Matlcount(), want.Matlcount());
    for (size_t i = 0; i < want.cob_material.size(); ++i) {
        SCOPED_TRACE("material " + std::to_string(i));
        const auto &g = got.cob_material[i].raw, &w = want.cob_material[i].raw;
        // The number, shader and facet letters; the facet angle, which the
        // text gives for an automatic facet only; then eight floats: the
        // colour, opacity, ambient and specular factors, exponent, refraction.
        EXPECT_TRUE(std::equal(g.begin(), g.begin() + 4, w.begin()));
        if (w[kf::MAT1_FACET] == 'a') {
            EXPECT_EQ(g[4], w[4]);
        }
        for (size_t offset = 5; offset < kf::MAT1_RECORD_SIZE; offset += 4) {
            float gv, wv;
            std::memcpy(&gv, g.data() + offset, 4);
            std::memcpy(&wv, w.data() + offset, 4);
            EXPECT_TRUE(p.near(gv, wv)) << "float at " << offset << ": " << gv << " against " << wv;
        }
    }
    EXPECT_EQ(got.texture_name, want.texture_name);
    ASSERT_EQ(got.texture_map.size(), want.texture_map.size());
    for (size_t i = 0; i < want.texture_map.size(); ++i) {
        const kf::TextureMap &g = got.texture_map[i], &w = want.texture_map[i];
        EXPECT_TRUE(p.near(g.offset_u, w.offset_u) && p.near(g.offset_v, w.offset_v) &&
                    p.near(g.repeat_u, w.repeat_u) && p.near(g.repeat_v, w.repeat_v))
            << "placement " << i;
    }
}

} // namespace kft
