#include "cards/menu/card_menu.h"

#include "canvas/selection/style_clipboard.h"
#include "cards/menu/relative_time.h"
#include "document/board_store.h"
#include "document/node_types.h"
#include "document/selectors.h"

namespace pinora {

namespace {

MenuItem item(const QString& id, const QString& label, const QString& shortcut, std::function<void()> run)
{
    MenuItem i;
    i.id = id;
    i.label = label;
    i.shortcut = shortcut;
    i.run = std::move(run);
    return i;
}

void addSection(MenuModel& model, MenuSection section)
{
    if (!section.items.empty())
        model.sections.push_back(std::move(section));
}

QString editLabel(NodeType type)
{
    switch (type) {
    case NodeType::board:
    case NodeType::column:
        return QStringLiteral("Rename");
    case NodeType::text:
    case NodeType::title:
    case NodeType::todo:
    case NodeType::url:
        return QStringLiteral("Edit");
    case NodeType::drawing:
        return QStringLiteral("Edit drawing");
    default:
        return {};
    }
}

MenuModel cardMenu(const State& state, const CanvasMenuRequest& target, const CardMenuActions& a)
{
    MenuModel model;
    BoardStore* store = a.store;
    const QString board = target.boardId;
    std::vector<NodePtr> cards;
    for (const NodePtr& n : nodesOf(state, board))
        if (target.ids.contains(n->id))
            cards.push_back(n);
    if (cards.empty() || !store)
        return model;
    QStringList ids;
    for (const NodePtr& n : cards)
        ids << n->id;
    const auto key = [&](QKeyCombination k) { return shortcutText(k, a.keys); };
    const NodePtr single = cards.size() == 1 ? cards.front() : nullptr;

    MenuSection clipboard;
    clipboard.items.push_back(
        item(QStringLiteral("cut"), QStringLiteral("Cut"), key(Qt::CTRL | Qt::Key_X), [=] {
            store->cutNodes(board, ids);
            if (a.publishClipboard)
                a.publishClipboard();
        }));
    clipboard.items.push_back(
        item(QStringLiteral("copy"), QStringLiteral("Copy"), key(Qt::CTRL | Qt::Key_C), [=] {
            store->copyNodes(board, ids);
            if (a.publishClipboard)
                a.publishClipboard();
        }));
    clipboard.items.push_back(item(QStringLiteral("duplicate"), QStringLiteral("Duplicate"),
                                   key(Qt::CTRL | Qt::Key_D), [=] { store->duplicateNodes(board, ids); }));
    MenuItem remove = item(QStringLiteral("delete"), QStringLiteral("Delete"),
                           key(a.keys == KeyNames::Symbols ? Qt::Key_Backspace : Qt::Key_Delete),
                           [=] { store->deleteNodes(board, ids); });
    remove.danger = true;
    clipboard.items.push_back(std::move(remove));
    addSection(model, std::move(clipboard));

    MenuSection edit;
    if (single) {
        if (const QString label = editLabel(single->type); !label.isEmpty()) {
            const QString id = single->id;
            const bool drawing = single->type == NodeType::drawing;
            auto editDrawing = a.editDrawing;
            edit.items.push_back(item(QStringLiteral("edit"), label, key(Qt::Key_Return), [=] {
                if (drawing && editDrawing)
                    editDrawing(board, id);
                else
                    store->requestFocus(id);
            }));
        }
    }
    addSection(model, std::move(edit));

    MenuSection style;
    if (single && a.styles) {
        if (auto copied = store->cardStyleOf(board, single->id)) {
            StyleClipboard* styles = a.styles;
            style.items.push_back(item(QStringLiteral("copy-style"), QStringLiteral("Copy Style"),
                                       key(Qt::CTRL | Qt::ALT | Qt::Key_C),
                                       [styles, s = *copied] { styles->set(s); }));
        }
    }
    if (a.styles &&
        std::any_of(cards.begin(), cards.end(), [](const NodePtr& n) { return isStyleableKind(n->type); })) {
        const std::optional<CardStyle> held = a.styles->style();
        const bool fits = held && std::any_of(cards.begin(), cards.end(),
                                              [&](const NodePtr& n) { return n->type == held->kind; });
        MenuItem paste = item(QStringLiteral("paste-style"), QStringLiteral("Paste Style"),
                              key(Qt::CTRL | Qt::ALT | Qt::Key_V), [=] {
                                  if (held)
                                      store->applyCardStyle(board, ids, *held);
                              });
        paste.disabled = !fits;
        style.items.push_back(std::move(paste));
    }
    addSection(model, std::move(style));

    MenuSection pictures;
    QStringList images;
    bool anyShown = false;
    for (const NodePtr& n : cards)
        if (const auto* image = n->dataAs<ImageData>(); image && image->assetId) {
            images << n->id;
            anyShown |= !image->hidden;
        }
    if (!images.isEmpty()) {
        const QString label = QString(anyShown ? QStringLiteral("Hide ") : QStringLiteral("Show ")) +
                              (images.size() == 1 ? QStringLiteral("picture") : QStringLiteral("pictures"));
        pictures.items.push_back(item(QStringLiteral("hide"), label, key(Qt::SHIFT | Qt::Key_H),
                                      [=] { store->setImagesHidden(board, images, anyShown); }));
    }
    addSection(model, std::move(pictures));

    MenuSection file;
    if (single) {
        if (const auto* data = single->dataAs<FileData>(); data && data->assetId) {
            const FileData copy = *data;
            if (a.openFile)
                file.items.push_back(item(QStringLiteral("open"), QStringLiteral("Open"), {},
                                          [open = a.openFile, copy] { open(copy); }));
            if (a.saveFile)
                file.items.push_back(item(QStringLiteral("download"), QStringLiteral("Save a copy…"), {},
                                          [save = a.saveFile, copy] { save(copy); }));
        }
    }
    addSection(model, std::move(file));

    MenuSection exports;
    if (single && a.exportBoard)
        if (const auto* data = single->dataAs<BoardData>())
            exports.items.push_back(item(QStringLiteral("export"), QStringLiteral("Export…"), {},
                                         [run = a.exportBoard, id = data->boardId] { run(id, {}); }));
    addSection(model, std::move(exports));

    const BoardPtr* owner = state.boards.find(board);
    const bool inColumn = owner && *owner && (*owner)->isColumn();
    if (!inColumn) {
        MenuSection arrange;
        if (std::all_of(cards.begin(), cards.end(),
                        [](const NodePtr& n) { return typeTraits(n->type).columnCapable; }))
            arrange.items.push_back(item(QStringLiteral("group"), QStringLiteral("Group into Column"), {},
                                         [=] { store->groupIntoColumn(board, ids); }));
        if (std::any_of(cards.begin(), cards.end(),
                        [](const NodePtr& n) { return n->type != NodeType::frame; }))
            arrange.items.push_back(item(QStringLiteral("frame"), QStringLiteral("Frame Selection"), {},
                                         [=] { store->frameSelection(board, ids); }));
        const bool lock =
            std::any_of(cards.begin(), cards.end(), [](const NodePtr& n) { return n->draggable; });
        arrange.items.push_back(
            item(QStringLiteral("lock"),
                 lock ? QStringLiteral("Lock Position") : QStringLiteral("Unlock Position"), {},
                 [=] { store->setNodesLocked(board, ids, lock); }));
        addSection(model, std::move(arrange));

        MenuSection order;
        order.items.push_back(item(QStringLiteral("front"), QStringLiteral("Bring to Front"), {},
                                   [=] { store->reorderNodes(board, ids, StackEnd::front); }));
        order.items.push_back(item(QStringLiteral("back"), QStringLiteral("Send to Back"), {},
                                   [=] { store->reorderNodes(board, ids, StackEnd::back); }));
        addSection(model, std::move(order));
    }

    if (single)
        model.footer = QStringLiteral("Created ") +
                       relativeTime(single->createdAt,
                                    a.now.isValid() ? a.now : QDateTime::currentDateTimeUtc(), a.locale);
    else
        model.footer = QStringLiteral("%1 cards selected").arg(cards.size());
    return model;
}

MenuModel paneMenu(const State& state, const CanvasMenuRequest& target, const CardMenuActions& a)
{
    MenuModel model;
    BoardStore* store = a.store;
    if (!store)
        return model;
    const QString board = state.currentBoardId;
    const Point at = target.point;
    const auto key = [&](QKeyCombination k) { return shortcutText(k, a.keys); };

    MenuSection first;
    MenuItem paste = item(QStringLiteral("paste"), QStringLiteral("Paste"), key(Qt::CTRL | Qt::Key_V),
                          [=] { store->pasteClipboard(board, at); });
    paste.disabled = !state.clipboard || !state.clipboard->bundle;
    first.items.push_back(std::move(paste));
    QStringList all;
    for (const NodePtr& n : nodesOf(state, board))
        all << n->id;
    MenuItem selectAll = item(QStringLiteral("select-all"), QStringLiteral("Select all"),
                              key(Qt::CTRL | Qt::Key_A), [=] { store->selectNodes(board, all); });
    selectAll.disabled = all.isEmpty();
    first.items.push_back(std::move(selectAll));
    addSection(model, std::move(first));

    static const std::pair<NodeType, const char*> kinds[] = {
        {NodeType::text, "Note"},       {NodeType::todo, "To-do"},  {NodeType::title, "Title"},
        {NodeType::url, "Link"},        {NodeType::board, "Board"}, {NodeType::column, "Column"},
        {NodeType::frame, "Frame"},     {NodeType::shape, "Shape"}, {NodeType::line, "Line"},
        {NodeType::drawing, "Drawing"},
    };
    MenuSection add;
    add.title = QStringLiteral("Add here");
    for (const auto& [kind, label] : kinds) {
        if (a.canCreate && !a.canCreate(kind))
            continue;
        MenuItem i = item(QStringLiteral("add-") + nodeTypeName(kind), QString::fromUtf8(label), {}, {});
        if (kind == NodeType::drawing) {
            i.run = a.startDrawing;
            i.disabled = !a.startDrawing;
        } else {
            i.run = [=] { store->addNode(board, kind, at); };
        }
        add.items.push_back(std::move(i));
    }
    addSection(model, std::move(add));

    if (a.exportBoard) {
        QStringList selected;
        for (const NodePtr& n : nodesOf(state, board))
            if (n->selected)
                selected << n->id;
        MenuSection exports;
        exports.items.push_back(item(QStringLiteral("export"), QStringLiteral("Export…"), {},
                                     [run = a.exportBoard, board, selected] { run(board, selected); }));
        addSection(model, std::move(exports));
    }
    return model;
}

} // namespace

bool isStyleableKind(NodeType type)
{
    switch (type) {
    case NodeType::title:
    case NodeType::text:
    case NodeType::shape:
    case NodeType::line:
    case NodeType::frame:
    case NodeType::drawing:
    case NodeType::board:
    case NodeType::column:
        return true;
    default:
        return false;
    }
}

MenuModel buildMenuModel(const State& state, const CanvasMenuRequest& target, const CardMenuActions& actions)
{
    return target.kind == CanvasMenuRequest::Kind::nodes ? cardMenu(state, target, actions)
                                                         : paneMenu(state, target, actions);
}

} // namespace pinora
