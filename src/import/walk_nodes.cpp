// The node tree of an imported scene: which nodes the roots reach, where each
// lies in the scene and which of them become groups.
#include "import/import_parts.h"

#include <cmath>

namespace kf {

namespace {

bool finite(const Matrix& m) {
    for (double v : m)
        if (!std::isfinite(v)) return false;
    return true;
}

std::string node_label(const ImportScene& in, uint32_t n) {
    return "node " + std::to_string(n) + " " + quoted_name(in.nodes[n].name);
}

// The nodes reached from the roots, depth first, each before its children
// and the children in their listed order. The walk keeps its own stack, so a
// chain of any depth takes no more than memory. A node met again while it is
// on the path from its root contains itself; one met again after that was
// listed twice.
std::vector<uint32_t> depth_first_order(const ImportScene& in) {
    const size_t count = in.nodes.size();
    enum : uint8_t { UNSEEN, ON_PATH, DONE };
    std::vector<uint8_t> state(count, UNSEEN);
    std::vector<uint32_t> order;
    struct Step {
        uint32_t node;
        size_t next_child;
    };
    std::vector<Step> path;
    std::vector<uint8_t> is_root(count, 0);
    auto enter = [&](uint32_t n) {
        if (state[n] == ON_PATH) throw Fatal(" Error: " + node_label(in, n) + " contains itself");
        if (state[n] == DONE) throw Fatal(" Error: " + node_label(in, n) + " is reached twice in the node tree");
        state[n] = ON_PATH;
        order.push_back(n);
        path.push_back({n, 0});
    };
    for (uint32_t root : in.roots) {
        if (root >= count) throw Fatal(" Error: root " + std::to_string(root) + " is not a node of the scene");
        if (is_root[root]) continue; // listed by several scenes: counts once
        is_root[root] = 1;
        enter(root);
        while (!path.empty()) {
            Step& top = path.back();
            const std::vector<uint32_t>& children = in.nodes[top.node].children;
            if (top.next_child == children.size()) {
                state[top.node] = DONE;
                path.pop_back();
                continue;
            }
            const uint32_t child = children[top.next_child++];
            if (child >= count)
                throw Fatal(" Error: " + node_label(in, top.node) + " names child " + std::to_string(child) +
                            ", which is not a node");
            enter(child);
        }
    }
    return order;
}

} // namespace

Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (size_t c = 0; c < 4; ++c)
        for (size_t r = 0; r < 4; ++r) {
            double sum = 0.0;
            for (size_t k = 0; k < 4; ++k) sum += a[4 * k + r] * b[4 * c + k];
            m[4 * c + r] = sum;
        }
    return m;
}

NodeWalk walk_nodes(const ImportScene& in) {
    NodeWalk walk;
    walk.order = depth_first_order(in);
    const size_t count = in.nodes.size();
    std::vector<int64_t> parent(count, -1);
    for (uint32_t n : walk.order)
        for (uint32_t child : in.nodes[n].children) parent[child] = n;

    for (uint32_t n : walk.order)
        for (uint32_t m : in.nodes[n].meshes)
            if (m >= in.meshes.size())
                throw Fatal(" Error: " + node_label(in, n) + " names mesh " + std::to_string(m) + ", which is not a mesh");

    // A node holds geometry when one of its meshes has a face, or when a node
    // below it does: children come after their parents in the order, so one
    // pass from its end carries the answer up.
    std::vector<uint8_t> holds(count, 0);
    for (size_t i = walk.order.size(); i-- > 0;) {
        const uint32_t n = walk.order[i];
        for (uint32_t m : in.nodes[n].meshes)
            if (has_faces(in.meshes[m])) holds[n] = 1;
        if (holds[n] && parent[n] >= 0) holds[static_cast<size_t>(parent[n])] = 1;
    }

    walk.world.assign(count, Matrix{});
    walk.group.assign(count, -1);
    std::vector<int32_t> nearest(count, -1); // the group of the node or of its nearest ancestor that makes one
    for (uint32_t n : walk.order) {
        const ImportNode& node = in.nodes[n];
        if (!finite(node.matrix)) throw Fatal(" Error: " + node_label(in, n) + ": its transform is not finite");
        const int64_t up = parent[n];
        walk.world[n] = up < 0 ? node.matrix : multiply(walk.world[static_cast<size_t>(up)], node.matrix);
        if (!finite(walk.world[n]))
            throw Fatal(" Error: " + node_label(in, n) + ": its transform in the scene is not finite");
        const int32_t above = up < 0 ? -1 : nearest[static_cast<size_t>(up)];
        nearest[n] = above;
        if (!holds[n]) continue;
        walk.group[n] = nearest[n] = static_cast<int32_t>(walk.group_node.size());
        walk.group_node.push_back(n);
        walk.group_parent.push_back(above < 0 ? 0 : above);
    }
    return walk;
}

} // namespace kf
