#pragma once

#include <ostream>

#include <QString>

class QCoreApplication;

namespace paseo {

// Makes Qt's own texts Spanish whatever the system's locale: the open dialog, the message
// boxes' buttons, the context menus. Loads Qt's Spanish translation (qtbase_es.qm) from
// `folder`, or from Qt's translations folder when it is empty, and makes Spanish (Spain) the
// default locale. When the file is missing the program still runs with Qt's English texts; the
// answer is then false and one line on `warnings` says so.
bool UseSpanishQtTexts(QCoreApplication& application, std::ostream& warnings, const QString& folder = {});

}  // namespace paseo
