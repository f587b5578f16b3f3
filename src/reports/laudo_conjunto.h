#pragma once
// The group report: every active test of one automatic group (same client, works, batch, type,
// test date and mode) in one numbered PDF, with the individual results and the group's summary:
// fpk,est for paving blocks, fbk,est for masonry blocks, mean and extremes otherwise.
//
// The contents of each table are computed here as plain texts (rows of cells with the table's
// look), apart from the drawing, so that what the document says can be checked without a PDF.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "base/arquivo_json.h"
#include "base/registro_ensaio.h"
#include "reports/documento_pdf.h"
#include "reports/laudo_elementos.h"
#include "rules/resumo_controle_cp.h"

namespace korva::laudo {

inline const QString TIPO_RELATORIO_CONJUNTO = QStringLiteral("CONJUNTO");

enum class TipoGrupo { Paver, Bloco, Geral };

// One member: its row and its family record.
struct MembroGrupo {
  RegistroEnsaio ensaio;
  DadosEspecificos especificos;
};

struct GrupoLaudo {
  RegistroEnsaio base;
  std::vector<MembroGrupo> membros;  // ascending id, the base among them
  TipoGrupo tipo = TipoGrupo::Geral;
  std::vector<long long> ids() const;
};

// The history's group key: the six fields as text (null as empty), trimmed and case-folded. Only
// a plausibility check of marks; membership is exact equality.
QStringList chave_grupo(const RegistroEnsaio& ensaio);

// Fast mode: `modo_ensaio` through `texto`, lower case, is "rapido".
bool modo_rapido(const RegistroEnsaio& ensaio);
TipoGrupo tipo_grupo(const RegistroEnsaio& base);

// The active tests exactly equal to the base in the six fields, lowest id first (the base among
// them when it is active).
std::vector<RegistroEnsaio> buscar_grupo_ativo(const RegistroEnsaio& base);
// The group of test `id_ensaio` with the members' family records. Throws ErroLaudo
// "Ensaio não encontrado." / "Nenhum ensaio encontrado para este grupo.".
GrupoLaudo formar_grupo(long long id_ensaio);

struct ClassificacaoGrupo {
  bool completo = false;  // every member complete
  QString referencia;     // the first member's standard
  QString titulo;
  QString tipo_arquivo;  // "Laudo_Tecnico_Conjunto", "Relatorio_Tecnico_Conjunto", ...
};
ClassificacaoGrupo classificar_grupo(const GrupoLaudo& grupo);

// The paver records of every member, in member order. Throws ErroLaudo when a member has
// none or when the class, model, nominal dimensions, plate or criterion differ from the first.
std::vector<DadosPaver> carregar_dados_paver_grupo(const GrupoLaudo& grupo);

// ---- Table contents ----

// Rows of four cells (label, value, label, value) for the standard table.
using LinhasPadrao = LinhasTabela;

// How a list or summary table is drawn.
struct EstiloTabela {
  double fonte_pt = 8.0;
  double fonte_valores_pt = 0.0;  // 0: the same as the header
  double grade_pt = 0.4;
  QString cor_grade = QStringLiteral("#AAAAAA");
  QString fundo_cabecalho = QStringLiteral("#333333");
  bool cabecalho_escuro = true;  // white text on the header
  bool tudo_negrito = false;
  bool alternar_linhas = true;  // white and #F7F7F7
  bool repetir_cabecalho = true;
  double margem_vertical_pt = 4.0;
};

// A header row, value rows and the column widths in millimetres.
struct TabelaLista {
  std::vector<double> larguras_mm;
  QStringList cabecalho;
  std::vector<QStringList> linhas;
  EstiloTabela estilo;
  // Columns whose values are never broken across lines (test ids): a value wider than its cell
  // is printed smaller instead.
  std::vector<int> colunas_inteiras;
  // Columns of names read best left-aligned in wide lists.
  std::vector<int> colunas_esquerda;
  // The table at the left margin instead of centred.
  bool a_esquerda = false;
};

EstiloTabela estilo_lista(double fonte_pt, double grade_pt, double margem_pt);
EstiloTabela estilo_resumo(double fonte_pt, double grade_pt, double fonte_valores_pt = 0.0);

// "1. IDENTIFICAÇÃO DO LOTE / GRUPO" of cylinder, block and fast-mode groups (36, 51, 36, 51 mm).
LinhasPadrao linhas_grupo_identificacao(const RegistroEnsaio& base, int quantidade);
// The same for paver groups (39, 48, 39, 48 mm); `dados` describes the group.
LinhasPadrao linhas_grupo_identificacao_paver(const RegistroEnsaio& base, const DadosPaver& dados,
                                              int quantidade);

enum class TipoResultados { Bloco, Cilindro, Geral };
TipoResultados tipo_resultados(const RegistroEnsaio& primeiro);

struct ResultadosGrupo {
  TabelaLista tabela;
  std::vector<std::optional<double>> resistencias;
};
// The results of the first member's kind; the strengths present.
ResultadosGrupo resultados_grupo(const GrupoLaudo& grupo);
// The paver results; every member's strength. Throws ErroLaudo when a member has no
// strength or force to list.
ResultadosGrupo resultados_paver_grupo(const GrupoLaudo& grupo,
                                       const std::vector<DadosPaver>& itens);

// A summary: a yellow-header table, or (fpk not available) standard rows; then, 1.5 mm below,
// an optional paragraph. Kept on one page when not available.
struct ResumoGrupo {
  bool disponivel = true;
  std::optional<TabelaLista> tabela;
  LinhasPadrao linhas_padrao;
  QString paragrafo;
};

TabelaLista tabela_resumo(const std::vector<std::optional<double>>& resistencias, int quantidade);
ResumoGrupo resumo_caracteristico_paver(const std::vector<std::optional<double>>& resistencias,
                                        const DadosPaver& dados);
ResumoGrupo resumo_caracteristico_bloco(const std::vector<std::optional<double>>& resistencias,
                                        const RegistroEnsaio& base);

inline const QString NOTA_ESTATISTICA = QStringLiteral(
    "Desvio-padrão amostral (n-1), calculado sobre as resistências individuais apresentadas "
    "neste relatório.");
inline const QString NOTA_RASTREABILIDADE = QStringLiteral(
    "O percentual de tempo dentro da faixa é um indicador de rastreabilidade calculado pelo "
    "sistema e não substitui, por si só, os critérios de validade e aceitação previstos na norma "
    "aplicável.");

// The paragraph under the summary: the dimensional verdict of a paver group, the statistics note
// of a general group of six or more, nothing for a block group.
QString nota_pos_resumo(const GrupoLaudo& grupo);

// The lot's statistical control of a cylinder group with tests under control, against
// the specified fck its tests share; nothing for any other group. Reads the control table.
std::optional<controle_cp::ControleLote> controle_lote(const GrupoLaudo& grupo);
// The same for the group report `base` would be in (its active group).
std::optional<controle_cp::ControleLote> controle_lote(const RegistroEnsaio& base);
// Its rows of label and value for the standard table.
LinhasPadrao linhas_controle_lote(const controle_cp::ControleLote& controle);

bool tem_rastreabilidade(const GrupoLaudo& grupo);
TabelaLista tabela_rastreabilidade_grupo(const GrupoLaudo& grupo);

// "Amostra {n}" and the trimmed text of each member with observations, in id order.
struct ObservacaoAmostra {
  QString rotulo;  // "Amostra CP-1:"
  QString texto;
};
std::vector<ObservacaoAmostra> observacoes_grupo(const GrupoLaudo& grupo);

// The sample numbers of the members, through `texto`.
QStringList amostras_grupo(const GrupoLaudo& grupo);

// The equipment named by the authentication: the one record when all members used the same
// equipment; otherwise "Múltiplos equipamentos" with the distinct serial numbers that are not
// "-", joined by ", ". `distintos` holds one record per distinct equipment, in order.
std::optional<Json> equipamento_autenticacao(const std::vector<std::optional<Json>>& distintos);
// The same for the members' equipment entries (agrupar_equipamentos).
std::optional<Json> equipamento_autenticacao_de(const std::vector<GrupoEquipamento>& equipamentos);

// ---- The document ----

// Builds, numbers and writes the group report of the test's group; returns the file path. Throws
// ErroLaudo "Ensaio não encontrado.", "Nenhum ensaio encontrado para este grupo." and the paver
// refusals (checked before a number is taken); passes on failures of the database, the numbering
// and the file.
QString gerar_laudo_conjunto(long long id_ensaio);

// A list or summary table drawn from its contents.
pdf::BlocoPtr criar_tabela_lista(const TabelaLista& tabela);

// A drawn results table and the strengths it lists.
struct TabelaDesenhada {
  pdf::BlocoPtr tabela;
  std::vector<std::optional<double>> resistencias;
};

pdf::BlocoPtr criar_tabela_grupo_identificacao(const RegistroEnsaio& ensaio_base, int quantidade);
pdf::BlocoPtr criar_tabela_grupo_identificacao_paver(const RegistroEnsaio& ensaio_base,
                                                     const DadosPaver& dados_paver, int quantidade);
TabelaDesenhada criar_tabela_resultados_grupo(const GrupoLaudo& grupo);
TabelaDesenhada criar_tabela_resultados_paver_grupo(const GrupoLaudo& grupo,
                                                    const std::vector<DadosPaver>& itens);
pdf::BlocoPtr criar_tabela_resumo(const std::vector<std::optional<double>>& resistencias,
                                  int quantidade);
pdf::BlocoPtr criar_resumo(const ResumoGrupo& resumo);
pdf::BlocoPtr criar_resumo_caracteristico_paver(
    const std::vector<std::optional<double>>& resistencias, const DadosPaver& dados_paver);
pdf::BlocoPtr criar_resumo_caracteristico_bloco(
    const std::vector<std::optional<double>>& resistencias, const RegistroEnsaio& ensaio_base);
pdf::BlocoPtr criar_nota_estatistica();
pdf::BlocoPtr criar_tabela_rastreabilidade_grupo(const GrupoLaudo& grupo);
pdf::BlocoPtr criar_tabela_controle_lote(const controle_cp::ControleLote& controle);

}  // namespace korva::laudo
