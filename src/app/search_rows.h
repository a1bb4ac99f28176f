#pragma once

#include "search/search_results.h"
#include "search/search_snippet.h"

#include <QAbstractListModel>
#include <QColor>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>
#include <vector>

namespace pinora {

// One result as its row shows it.
struct SearchRow {
    SearchHit hit;
    QString path;    // empty: no path line
    Snippet snippet; // the first line
    QString detail;  // the second line
    QString kindName;
    NodeType glyph = NodeType::board; // the kind whose icon the tile shows
    std::optional<QColor> tileColor;  // a coloured board's tile
    QColor tileInk;
};

SearchRow makeSearchRow(const State& s, const SearchHit& hit, const QStringList& words);

// The rows of the result list, and which of them is active.
class SearchRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setRows(std::vector<SearchRow> rows);
    const std::vector<SearchRow>& rows() const { return m_rows; }
    int active() const { return m_active; }
    void setActive(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<SearchRow> m_rows;
    int m_active = -1;
};

// Paints a row: the path line, the kind's tile, the snippet with its matches highlighted and
// the second line; tinted while active.
class SearchRowDelegate : public QStyledItemDelegate {
public:
    static constexpr int kPadX = 16;
    static constexpr int kPadY = 12;
    static constexpr int kTile = 36;

    // clip gives the area rows may paint in, in the coordinates of the widget painted on (the
    // panel's rounded box).
    SearchRowDelegate(const SearchRowsModel& model, std::function<QPainterPath(const QWidget*)> clip,
                      QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static int rowHeight(const SearchRow& row);

private:
    const SearchRowsModel& m_model;
    std::function<QPainterPath(const QWidget*)> m_clip;
};

} // namespace pinora
