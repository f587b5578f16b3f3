#pragma once
// The individual report: the PDF document of one saved test (identification, result, equipment,
// loading-rate traceability, stress-time curve, observations and authentication), numbered once
// and rewritten under the same number whenever it is issued again.
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "base/registro_ensaio.h"
#include "reports/documento_pdf.h"

namespace korva::laudo {

inline const QString TIPO_INDIVIDUAL = QStringLiteral("INDIVIDUAL");

// Builds, numbers and writes the report of the test; returns the file path. Throws ErroLaudo
// "Ensaio não encontrado." for a missing test and passes on failures of the database
// (sql::ErroBanco), the numbering and the file (pdf::ErroPdf).
QString gerar_laudo_individual(long long id_ensaio);

// Shows the file in the system's PDF viewer without waiting for it. False when the system has
// nothing that shows it (no viewer, no browser): the file is written all the same.
bool abrir_pdf(const QString& caminho);
// Replaces how files are shown (tests); an empty function restores the system viewer.
void definir_abridor_pdf(std::function<bool(QString)> abridor);

// The test's family record, and its paving-block record for the type "Piso intertravado".
DadosEspecificos obter_dados_especificos(const RegistroEnsaio& ensaio);
std::optional<DadosPaver> obter_dados_paver(const RegistroEnsaio& ensaio);

pdf::BlocoPtr criar_tabela_identificacao(const RegistroEnsaio& ensaio);
pdf::BlocoPtr criar_tabela_resultado(const RegistroEnsaio& ensaio);
pdf::BlocoPtr criar_tabela_identificacao_bloco(const RegistroEnsaio& ensaio,
                                               const DadosBloco& dados);
pdf::BlocoPtr criar_tabela_resultado_bloco(const RegistroEnsaio& ensaio, const DadosBloco& dados);
pdf::BlocoPtr criar_tabela_identificacao_cp(const RegistroEnsaio& ensaio, const DadosCp& dados);
pdf::BlocoPtr criar_tabela_resultado_cp(const RegistroEnsaio& ensaio, const DadosCp& dados);
pdf::BlocoPtr criar_tabela_identificacao_paver(const RegistroEnsaio& ensaio,
                                               const DadosPaver& dados_paver);
pdf::BlocoPtr criar_tabela_resultado_paver(const RegistroEnsaio& ensaio,
                                           const DadosPaver& dados_paver);
pdf::BlocoPtr criar_tabela_carregamento(const RegistroEnsaio& ensaio);

// The scales of the curve chart: time 0..largest time, stress 0..max(10, 1.15 x largest stress),
// and the six labels of each (fractions 0, 0.2 ... 1, no decimals).
struct EscalaCurva {
  double tempo_max = 0;
  double tensao_max = 0;
  std::vector<QString> rotulos_tensao;
  std::vector<QString> rotulos_tempo;
};
// Nothing when there are fewer than 2 usable points or the largest time is not positive.
std::optional<EscalaCurva> calcular_escala_curva(const std::vector<PontoCurva>& pontos);

inline const QString CURVA_INDISPONIVEL =
    QStringLiteral("Curva do ensaio não disponível para este registro.");
inline const QString CURVA_INSUFICIENTE =
    QStringLiteral("Curva do ensaio sem pontos suficientes para representação gráfica.");

// The stress-time chart as vector graphics (sizes in points), or the message paragraph when the
// curve cannot be drawn.
pdf::BlocoPtr criar_grafico_curva(const std::vector<PontoCurva>& pontos,
                                  double largura = pdf::mm(174), double altura = pdf::mm(49));

}  // namespace korva::laudo
