/*
 * Turns parsed pattern trees into instruction lists for a backtracking matcher and runs the checks
 * that need a whole tree: whether it holds a slot, whether every match takes a literal or typed
 * slot, and which literals every match must contain. Fragment references are followed through
 * macros_ up to kMaxMacroDepth levels. PatternStatement compiles each pattern as it is read;
 * Finish runs once after the last line, compiling the lead and tail filler words into their own
 * programs and checking that each referenced slot is one the pattern or its service fills.
 */
#include "GrammarReader.h"

#include <cstdlib>
#include <set>

#include "NormalText.h"

namespace msc::semantic {

namespace {

// Past this depth Compile fails, HasSlot and Anchored answer false and Anchors answers empty.
constexpr int kMaxMacroDepth = 16;

}  // namespace

bool GrammarReader::HasSlot(const Node &n, int depth) const {
    if (depth > kMaxMacroDepth)
        return false;
    if (n.kind == Node::kSlot)
        return true;
    if (n.kind == Node::kMacro)
        return HasSlot(macros_.at(n.macro).node, depth + 1);
    for (const Node &k : n.kids)
        if (HasSlot(k, depth))
            return true;
    return false;
}

// Whether every match of `n` takes a literal or a typed slot (not only free text).
bool GrammarReader::Anchored(const Node &n, int depth) const {
    // A sequence is anchored when any part is, a choice only when every alternative is; optional
    // and repeated parts never count since a match may skip them. "天气 [{q:text}]" is anchored,
    // "[天气] {q:text}" is not.
    switch (n.kind) {
        case Node::kLiteral:
            return true;
        case Node::kSlot:
            return n.slot.type != kTypeText;
        case Node::kOptional:
        case Node::kRepeat:
            return false;
        case Node::kMacro:
            return depth < kMaxMacroDepth && Anchored(macros_.at(n.macro).node, depth + 1);
        case Node::kSequence:
            for (const Node &k : n.kids)
                if (Anchored(k, depth))
                    return true;
            return false;
        case Node::kChoice:
            for (const Node &k : n.kids)
                if (!Anchored(k, depth))
                    return false;
            return true;
    }
    return false;
}

// Literals one of which every match contains; empty when there is no such set.
std::vector<std::u32string> GrammarReader::Anchors(const Node &n, int depth) const {
    switch (n.kind) {
        case Node::kLiteral:
            return {n.literal};
        case Node::kMacro:
            return depth < kMaxMacroDepth ? Anchors(macros_.at(n.macro).node, depth + 1)
                                          : std::vector<std::u32string>{};
        case Node::kSequence: {
            // Any one part's set serves the whole sequence, so the smallest non-empty set is kept,
            // ties going to the first: for "查 (天气|气温)" the sets are {查} and {天气, 气温}, and {查}
            // wins.
            std::vector<std::u32string> best;
            for (const Node &k : n.kids) {
                std::vector<std::u32string> a = Anchors(k, depth);
                if (!a.empty() && (best.empty() || a.size() < best.size()))
                    best = std::move(a);
            }
            return best;
        }
        case Node::kChoice: {
            // Every alternative must supply a set; the choice's set is their union, and one
            // alternative without a set leaves the choice with none.
            std::vector<std::u32string> all;
            for (const Node &k : n.kids) {
                std::vector<std::u32string> a = Anchors(k, depth);
                if (a.empty())
                    return {};
                all.insert(all.end(), a.begin(), a.end());
            }
            return all;
        }
        // Slots, optional and repeated parts guarantee no literal.
        default:
            return {};
    }
}

bool GrammarReader::Compile(const Node &n, Pattern *pattern, Program *program, int depth) {
    // Instructions refer to literals and slots by index: each literal goes into program->literals
    // with its unit count at the same index in literalUnits, each slot into pattern->slots.
    // pattern is null for filler words.
    std::vector<Instruction> &code = program->code;
    switch (n.kind) {
        case Node::kLiteral:
            code.push_back(
                {Instruction::kLiteral, static_cast<uint32_t>(program->literals.size())});
            program->literals.push_back(n.literal);
            program->literalUnits.push_back(TextUnits(n.literal));
            return true;
        case Node::kSlot:
            if (!pattern)
                return Fail("filler words cannot hold a slot");
            code.push_back({Instruction::kSlot, static_cast<uint32_t>(pattern->slots.size())});
            pattern->slots.push_back(n.slot);
            return true;
        case Node::kMacro: {
            if (depth >= kMaxMacroDepth)
                return Fail("<" + n.macro + "> refers to itself");
            return Compile(macros_.at(n.macro).node, pattern, program, depth + 1);
        }
        case Node::kSequence:
            for (const Node &k : n.kids)
                if (!Compile(k, pattern, program, depth))
                    return false;
            return true;
        case Node::kOptional:
        case Node::kRepeat: {
            // A split past the part; a repeat jumps back to the split after each pass. Every pass
            // takes at least one character (no part of a pattern matches nothing), so the loop
            // ends; the matcher's memo cuts repeated states.
            const size_t split = code.size();
            code.push_back({Instruction::kSplit, static_cast<uint32_t>(split + 1)});
            if (!Compile(n.kids[0], pattern, program, depth))
                return false;
            if (n.kind == Node::kRepeat)
                code.push_back({Instruction::kJump, static_cast<uint32_t>(split)});
            code[split].b = static_cast<uint32_t>(code.size());
            return true;
        }
        case Node::kChoice: {
            // For a|b: 0 split(1, 3), 1 literal a, 2 jump 4, 3 literal b, 4 past the choice. Each
            // alternative but the last gets a split and a jump, whose targets are filled in once
            // the end is known.
            std::vector<size_t> jumps;
            for (size_t i = 0; i + 1 < n.kids.size(); ++i) {
                const size_t split = code.size();
                code.push_back({Instruction::kSplit, static_cast<uint32_t>(split + 1)});
                if (!Compile(n.kids[i], pattern, program, depth))
                    return false;
                jumps.push_back(code.size());
                code.push_back({Instruction::kJump});
                code[split].b = static_cast<uint32_t>(code.size());
            }
            if (!Compile(n.kids.back(), pattern, program, depth))
                return false;
            for (size_t j : jumps)
                code[j].a = static_cast<uint32_t>(code.size());
            return true;
        }
    }
    return false;
}

bool GrammarReader::Finish() {
    // A lead or tail list with no statements leaves its program empty; one alternative is compiled
    // directly, several as one choice. The null pattern makes a slot fail.
    for (auto [program, node] : {std::pair{&g_->lead, &lead_}, std::pair{&g_->tail, &tail_}}) {
        if (node->kids.empty())
            continue;
        Node whole;
        whole.kind = Node::kChoice;
        whole.kids = node->kids;
        const Node &top = whole.kids.size() == 1 ? whole.kids[0] : whole;
        if (!Compile(top, nullptr, program, 0))
            return false;
        program->code.push_back({Instruction::kMatch});
    }
    // Every slot a value refers to is one the service can fill.
    for (const Pattern &p : g_->patterns) {
        // Known paths are the pattern's slots, the targets of its own assignments and those of its
        // service's defaults; the pattern's own assignments are then checked against them.
        std::set<std::string> known;
        for (const SlotSpec &s : p.slots)
            known.insert(s.path);
        for (const Assignment &a : p.assignments)
            known.insert(a.path);
        for (const Assignment &a : g_->services[p.service].defaults)
            known.insert(a.path);
        auto check = [&](const Assignment &a) {
            if (a.value.kind != ValueExpr::kConstant && !known.count(a.value.path))
                return Fail(p.where.substr(0, p.where.rfind(':')),
                            std::atoi(p.where.substr(p.where.rfind(':') + 1).c_str()),
                            "$" + a.value.path + " is no slot of this pattern");
            return true;
        };
        for (const Assignment &a : p.assignments)
            if (!check(a))
                return false;
    }
    return true;
}

}  // namespace msc::semantic
