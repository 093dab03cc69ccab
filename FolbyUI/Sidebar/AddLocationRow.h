#pragma once

#include <QAbstractButton>

namespace folby {

class AppModel;

// The last row of Locations: a dashed "+" square and "Add Location". A click asks for
// folders or drives (several at once) and adds them to the library in one call.
class AddLocationRow : public QAbstractButton
{
    Q_OBJECT
public:
    explicit AddLocationRow(AppModel &model, QWidget *parent = nullptr);

    QSize sizeHint() const override;

    // Asks for folders and hands them to the model; nothing when the user cancels.
    static void addLocations(AppModel &model, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    AppModel &m_model;
    bool m_hovering = false;
};

} // namespace folby
