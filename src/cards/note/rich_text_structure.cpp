#include "cards/note/rich_text_structure.h"

#include <algorithm>
#include <iterator>

namespace pinora {

namespace {

struct Step {
    std::vector<BlockNode>* siblings;
    size_t index;
    BlockNode& node() const { return (*siblings)[index]; }
    bool operator==(const Step&) const = default;
};
// From the top level down to the text block itself.
using Trail = std::vector<Step>;

bool findTrail(std::vector<BlockNode>& blocks, int& counter, int target, Trail& trail)
{
    for (size_t i = 0; i < blocks.size(); ++i) {
        trail.push_back({&blocks, i});
        BlockNode& b = blocks[i];
        if (b.isTextBlock()) {
            if (counter++ == target)
                return true;
        } else if (findTrail(b.children, counter, target, trail)) {
            return true;
        }
        trail.pop_back();
    }
    return false;
}

Trail trailOf(RichTextDocument& doc, int block)
{
    Trail trail;
    int counter = 0;
    if (!findTrail(doc.blocks, counter, block, trail))
        trail.clear();
    return trail;
}

Trail trailOf(const RichTextDocument& doc, int block)
{
    return trailOf(const_cast<RichTextDocument&>(doc), block);
}

// The depth of the innermost node of a kind on both trails, or -1.
int sharedDepth(const Trail& a, const Trail& b, bool (*matches)(const BlockNode&))
{
    int found = -1;
    for (size_t d = 0; d < a.size() && d < b.size() && a[d] == b[d]; ++d)
        if (matches(a[d].node()))
            found = int(d);
    return found;
}

bool isList(const BlockNode& b)
{
    return b.isList();
}

bool isQuote(const BlockNode& b)
{
    return b.kind == BlockNode::Kind::Blockquote;
}

BlockNode shellOf(const BlockNode& list)
{
    BlockNode shell;
    shell.kind = list.kind;
    shell.start = list.start;
    shell.listType = list.listType;
    return shell;
}

// The items from..to of the list at step leave it; their blocks take its place.
void unwrapItems(const Step& step, size_t from, size_t to)
{
    BlockNode list = std::move(step.node());
    std::vector<BlockNode> replacement;
    if (from > 0) {
        BlockNode before = shellOf(list);
        before.children.assign(std::make_move_iterator(list.children.begin()),
                               std::make_move_iterator(list.children.begin() + long(from)));
        replacement.push_back(std::move(before));
    }
    for (size_t i = from; i <= to; ++i)
        for (BlockNode& child : list.children[i].children)
            replacement.push_back(std::move(child));
    if (to + 1 < list.children.size()) {
        BlockNode after = shellOf(list);
        after.start = 1;
        after.children.assign(std::make_move_iterator(list.children.begin() + long(to) + 1),
                              std::make_move_iterator(list.children.end()));
        replacement.push_back(std::move(after));
    }
    auto& siblings = *step.siblings;
    siblings.erase(siblings.begin() + long(step.index));
    siblings.insert(siblings.begin() + long(step.index), std::make_move_iterator(replacement.begin()),
                    std::make_move_iterator(replacement.end()));
}

// The siblings holding both blocks and the range of them that does.
bool commonRange(const Trail& a, const Trail& b, Step& start, size_t& end)
{
    if (a.empty() || b.empty())
        return false;
    size_t d = 0;
    while (d < a.size() && d < b.size() && a[d] == b[d])
        ++d;
    if (d == a.size() || d == b.size())
        d = std::min(a.size(), b.size()) - 1;
    if (a[d].siblings != b[d].siblings)
        return false;
    start = a[d];
    end = b[d].index;
    return true;
}

void wrapRange(const Step& start, size_t end, BlockNode wrapper, bool asItems)
{
    auto& siblings = *start.siblings;
    for (size_t i = start.index; i <= end; ++i) {
        if (asItems) {
            BlockNode item;
            item.kind = BlockNode::Kind::ListItem;
            item.children.push_back(std::move(siblings[i]));
            wrapper.children.push_back(std::move(item));
        } else {
            wrapper.children.push_back(std::move(siblings[i]));
        }
    }
    siblings.erase(siblings.begin() + long(start.index), siblings.begin() + long(end) + 1);
    siblings.insert(siblings.begin() + long(start.index), std::move(wrapper));
}

void ensureBlock(RichTextDocument& doc)
{
    // An empty editor still holds its one paragraph.
    if (doc.blocks.empty())
        doc.blocks.push_back(BlockNode::paragraph());
}

} // namespace

std::optional<BlockNode::Kind> listKindAt(const RichTextDocument& doc, int block)
{
    const Trail trail = trailOf(doc, block);
    for (auto it = trail.rbegin(); it != trail.rend(); ++it)
        if (it->node().isList())
            return it->node().kind;
    return std::nullopt;
}

bool inBlockquote(const RichTextDocument& doc, int block)
{
    const Trail trail = trailOf(doc, block);
    return std::any_of(trail.begin(), trail.end(), [](const Step& s) { return isQuote(s.node()); });
}

bool startsListItem(const RichTextDocument& doc, int block)
{
    const Trail trail = trailOf(doc, block);
    return trail.size() >= 2 && trail.back().index == 0 &&
           trail[trail.size() - 2].node().kind == BlockNode::Kind::ListItem;
}

bool toggleList(RichTextDocument& doc, int first, int last, BlockNode::Kind kind, int start)
{
    ensureBlock(doc);
    const Trail a = trailOf(doc, first);
    const Trail b = trailOf(doc, last);
    if (a.empty() || b.empty())
        return false;
    if (const int depth = sharedDepth(a, b, &isList); depth >= 0 && size_t(depth) + 1 < a.size()) {
        BlockNode& list = a[size_t(depth)].node();
        if (list.kind == kind) {
            unwrapItems(a[size_t(depth)], a[size_t(depth) + 1].index, b[size_t(depth) + 1].index);
        } else {
            list.kind = kind;
            list.start = 1;
            list.listType.clear();
        }
        return true;
    }
    Step from{};
    size_t to = 0;
    if (!commonRange(a, b, from, to))
        return false;
    BlockNode list;
    list.kind = kind;
    list.start = kind == BlockNode::Kind::OrderedList ? start : 1;
    wrapRange(from, to, std::move(list), true);
    return true;
}

bool toggleBlockquote(RichTextDocument& doc, int first, int last)
{
    ensureBlock(doc);
    const Trail a = trailOf(doc, first);
    const Trail b = trailOf(doc, last);
    if (a.empty() || b.empty())
        return false;
    if (const int depth = sharedDepth(a, b, &isQuote); depth >= 0) {
        const Step step = a[size_t(depth)];
        std::vector<BlockNode> children = std::move(step.node().children);
        auto& siblings = *step.siblings;
        siblings.erase(siblings.begin() + long(step.index));
        siblings.insert(siblings.begin() + long(step.index), std::make_move_iterator(children.begin()),
                        std::make_move_iterator(children.end()));
        return true;
    }
    Step from{};
    size_t to = 0;
    if (!commonRange(a, b, from, to))
        return false;
    BlockNode quote;
    quote.kind = BlockNode::Kind::Blockquote;
    wrapRange(from, to, std::move(quote), false);
    return true;
}

bool sinkListItem(RichTextDocument& doc, int block)
{
    if (!startsListItem(doc, block))
        return false;
    const Trail trail = trailOf(doc, block);
    const Step itemStep = trail[trail.size() - 2];
    if (itemStep.index == 0)
        return false; // the first item has nothing to go into
    auto& items = *itemStep.siblings;
    const BlockNode& list = trail[trail.size() - 3].node();
    BlockNode item = std::move(items[itemStep.index]);
    items.erase(items.begin() + long(itemStep.index));
    BlockNode& previous = items[itemStep.index - 1];
    if (!previous.children.empty() && previous.children.back().kind == list.kind) {
        previous.children.back().children.push_back(std::move(item));
    } else {
        BlockNode sub;
        sub.kind = list.kind;
        sub.children.push_back(std::move(item));
        previous.children.push_back(std::move(sub));
    }
    return true;
}

bool liftListItem(RichTextDocument& doc, int block)
{
    if (!startsListItem(doc, block))
        return false;
    const Trail trail = trailOf(doc, block);
    const size_t n = trail.size();
    const Step itemStep = trail[n - 2];
    const Step listStep = trail[n - 3];
    const bool nested = n >= 5 && trail[n - 4].node().kind == BlockNode::Kind::ListItem;
    if (!nested) {
        unwrapItems(listStep, itemStep.index, itemStep.index);
        return true;
    }
    const Step parentItem = trail[n - 4];
    BlockNode& list = listStep.node();
    BlockNode item = std::move(list.children[itemStep.index]);
    std::vector<BlockNode> rest(std::make_move_iterator(list.children.begin() + long(itemStep.index) + 1),
                                std::make_move_iterator(list.children.end()));
    list.children.erase(list.children.begin() + long(itemStep.index), list.children.end());
    if (!rest.empty()) {
        BlockNode sub = shellOf(list);
        sub.start = 1;
        sub.children = std::move(rest);
        item.children.push_back(std::move(sub));
    }
    if (list.children.empty()) {
        auto& parentChildren = parentItem.node().children;
        parentChildren.erase(parentChildren.begin() + long(listStep.index));
    }
    auto& outerItems = *parentItem.siblings;
    outerItems.insert(outerItems.begin() + long(parentItem.index) + 1, std::move(item));
    return true;
}

} // namespace pinora
