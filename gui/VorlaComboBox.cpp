/*
 * QComboBox finishes its own closing work before popupHided is emitted, so receivers run after it.
 */
#include "gui/VorlaComboBox.h"

#include "styles/Style.h"

VorlaComboBox::VorlaComboBox(QWidget* parent)
    : QComboBox(parent)
{
}

void VorlaComboBox::hidePopup()
{
    QComboBox::hidePopup();
    emit popupHided();
}

void VorlaComboBox::setEditable(bool editable)
{
    Vorla::Style::setComboEditable(this, editable, true);
}
