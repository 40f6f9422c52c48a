/*
 * Sets the default locale, then tries to load and install one translator, deleting it when either
 * step fails.
 */
#include "app/qt_spanish.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace paseo {

bool UseSpanishQtTexts(QCoreApplication& application, std::ostream& warnings, const QString& folder) {
  // Stays set even when the translation is missing, so default number and date formats are Spanish
  // beside English buttons.
  QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
  const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
  // Owned by the application, which keeps it for the program's life.
  auto* translator = new QTranslator(&application);
  if (translator->load(QStringLiteral("qtbase_es"), from) && QCoreApplication::installTranslator(translator))
    return true;
  delete translator;
  warnings << "paseo: Qt's Spanish texts (qtbase_es.qm) are not in " << QDir::toNativeSeparators(from).toStdString()
           << "; dialog buttons stay in English\n";
  return false;
}

}  // namespace paseo
