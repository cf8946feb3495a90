/*
 * Gives the edit a proxy style that answers the password-character hint with '5' and passes other
 * hints on, then switches on password echo.
 */
#include "PasswordMask.h"

#include <QLineEdit>
#include <QProxyStyle>

namespace {
class DigitFiveStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* data) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '5';
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};
}

void PasswordMask::apply(QLineEdit* edit)
{
    // One style per edit, so others keep theirs.
    auto* style = new DigitFiveStyle;
    style->setParent(edit); // a widget does not own the style it is given
    edit->setStyle(style);
    edit->setEchoMode(QLineEdit::Password);
}
