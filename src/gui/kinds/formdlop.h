#pragma once
// The dialog that picks an installed DLOP to stand in for the retired DLOP output module.

#include <QDialog>

#include <string>
#include <vector>

class QListWidget;

class TformDLOP : public QDialog {
    Q_OBJECT
public:
    explicit TformDLOP(QWidget* parent = nullptr);

    // Shows the dialog over the DLOP file names; false when it was not closed with OK (or there
    // is nothing to choose from), else chosen holds the selected name.
    bool Pick(const std::vector<std::string>& dlops, std::string& chosen);
    // The selected name; leaves text as it is when nothing is selected.
    void SelectedDlop(std::string& text) const;
    QListWidget* List() const { return listBoxDLOP_; }

private:
    QListWidget* listBoxDLOP_;
};
