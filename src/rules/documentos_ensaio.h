#pragma once
// What a saved test's document may claim: a quick-mode test always gets a plain test report; an
// advanced test whose identification, rate record and standard's data are complete gets a
// technical report in the name of its standard. Never throws: what is missing is listed.
#include <QString>
#include <QStringList>

#include "base/registro_ensaio.h"

namespace korva::documentos_ensaio {

inline const QString TITULO_RELATORIO = QStringLiteral("RELATÓRIO DE ENSAIO");
inline const QString PREFIXO_LAUDO_TECNICO = QStringLiteral("Laudo_Tecnico");
inline const QString PREFIXO_RELATORIO_TECNICO = QStringLiteral("Relatorio_Tecnico");
inline const QString PREFIXO_RELATORIO = QStringLiteral("Relatorio");
inline const QString MODO_LEGADO = QStringLiteral("legado");

struct ClassificacaoDocumento {
  bool completo;
  QStringList ausentes;      // what is missing, as the report prints it
  QString referencia_norma;  // empty for a quick-mode test or a type of no family
  QString titulo;
  QString prefixo_arquivo;  // "Laudo_Tecnico", "Relatorio_Tecnico" or "Relatorio"
  QString modo_ensaio;      // lower case; "legado" for a test saved without a mode
};

// `especificos` is the test's family record (none: every normative item missing);
// `controle_taxa` whether the loading rate was controlled (saving passes true, the reports
// whether the test has a mean rate).
ClassificacaoDocumento avaliar_completude(const RegistroEnsaio& ensaio,
                                          const DadosEspecificos& especificos = {},
                                          bool controle_taxa = true);

}  // namespace korva::documentos_ensaio
