#pragma once

#include <QObject>

namespace pinora {

class FileView;

// The "Save" link of a file card as assistive technology sees it: the link is painted, so this
// stands in for it, placed where it is on the screen and pressed by its press action.
class SaveLink : public QObject {
    Q_OBJECT
public:
    explicit SaveLink(FileView* card);
    FileView* card() const;
};

} // namespace pinora
