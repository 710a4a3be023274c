#pragma once
// The style's own, but for one thing right-to-left: buttons in message boxes and dialogs carry no
// icon. A button laid out right to left with an icon drew its caption from the left edge, over
// the icon's room, and cut it off ("تأیید", "ذخیره", "چاپ"); without the icon the caption is
// centred whole.

#include <QProxyStyle>

class RightToLeftStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
                  const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons) {
            return 0;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
