#pragma once
// How the mini browser reads the text of its address box: as typed, except
// that after a web scheme backslashes are slashes and any run of them stands
// for the "//" before the host ("http:\\host\page", "http:\host"), the way
// browsers read them.
#include <QString>
#include <QUrl>

namespace BrowserAddress {
QUrl toUrl(const QString& text);
// Why the text names no page the view could even try to load, or empty.
// The view passes over such an address without a word (or shows a blank
// page), so the caller reports it instead.
QString refusal(const QString& text);
}
