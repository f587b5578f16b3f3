#pragma once
// Qt's own texts (file chooser, standard buttons, text-field menus) in Brazilian Portuguese, as
// every other text of the program, whatever the system's language.
#include <QObject>
#include <QStringList>
#include <QTranslator>

namespace korva {

// Where Qt's translation is looked for, in order: a "translations" folder beside the executable
// (where the Windows package ships it) and then Qt's own translations folder.
QStringList pastas_traducao_qt();

// Loads and installs Qt's Brazilian Portuguese translation (qtbase_pt_BR.qm, or the merged
// qt_pt_BR.qm), owned by `dono`; null when no folder holds it (the dialogs then stay in English).
QTranslator* instalar_traducao_qt(QObject* dono);

}  // namespace korva
