#pragma once
// Answers the modal boxes and dialogs a GUI test runs into, for real: a timer finds the active
// modal widget, records what it shows and answers it as the test asked.

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace ostra::test {

struct SeenBox
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QString detailedText;
    QMessageBox::StandardButtons buttons;
    QString informativeText;
};

class ModalAnswerer : public QObject
{
public:
    // Message boxes are answered with `answers` in turn, then with the escape button.
    // File dialogs are handed to `fileDialogActions` in turn, then cancelled.
    explicit ModalAnswerer(QList<QMessageBox::StandardButton> answers = {},
                           QList<std::function<void(QFileDialog *)>> fileDialogActions = {})
        : m_answers(std::move(answers)), m_fileDialogActions(std::move(fileDialogActions))
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::answer);
        m_timer.start(20);
    }

    QList<SeenBox> boxes;
    int fileDialogs = 0;
    void fileDialogActionsAppend(std::function<void(QFileDialog *)> action)
    {
        m_fileDialogActions.append(std::move(action));
    }
    // Asked before each answer to a message box; while it says false the box stays open (the
    // operator is slow to answer), and it is asked again a moment later.
    std::function<bool()> readyToAnswer;

    // A file dialog action: type `path` (absolute) in the name field and press Save.
    static std::function<void(QFileDialog *)> saveAs(const QString &path)
    {
        return [path](QFileDialog *dialog) {
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (name == nullptr) {
                qWarning("the file dialog has no name field");
                dialog->reject();
                return;
            }
            name->setText(path);
            static_cast<QDialog *>(dialog)->accept(); // QFileDialog hides its override
        };
    }

private:
    void answer()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == m_lastAnswered) {
            return;
        }
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            if (readyToAnswer && !readyToAnswer()) {
                return;
            }
            boxes.append({box->icon(), box->windowTitle(), box->text(), box->detailedText(),
                          box->standardButtons(), box->informativeText()});
            QAbstractButton *button =
                m_answers.isEmpty() ? box->escapeButton() : box->button(m_answers.takeFirst());
            if (button == nullptr) {
                button = box->buttons().value(0);
            }
            m_lastAnswered = box;
            QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
        } else if (auto *dialog = qobject_cast<QFileDialog *>(modal); dialog && !m_inDialog) {
            ++fileDialogs;
            // Acted on from the event loop, so that this timer answers the overwrite question
            // the action may raise. A dialog that stays open comes round again.
            m_inDialog = true;
            auto action = m_fileDialogActions.isEmpty()
                              ? std::function<void(QFileDialog *)>(&QFileDialog::reject)
                              : m_fileDialogActions.takeFirst();
            QPointer<QFileDialog> target(dialog);
            QMetaObject::invokeMethod(
                this,
                [this, action, target] {
                    if (target) {
                        action(target);
                    }
                    m_inDialog = false;
                },
                Qt::QueuedConnection);
        }
    }

    QTimer m_timer;
    QList<QMessageBox::StandardButton> m_answers;
    QList<std::function<void(QFileDialog *)>> m_fileDialogActions;
    QPointer<QWidget> m_lastAnswered;
    bool m_inDialog = false;
};

} // namespace ostra::test
