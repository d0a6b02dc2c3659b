#pragma once

#include <QWidget>
#include <functional>

namespace orvane::framework::detail {

// What a window shows when even the stopped page could not come up: no renderer could be started for it. Drawn by
// the toolkit alone, it needs no renderer; its buttons try the page again or quit the program.
class StoppedNotice final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StoppedNotice)

public:
    StoppedNotice(QWidget* parent, std::function<void()> try_again, std::function<void()> quit);
};

} // namespace orvane::framework::detail
