/*
 * Builds the PDF report of a single test and opens finished PDFs. gerar_laudo_individual loads the
 * test, its family data, curve points, equipment and issuer, chooses the identification and result
 * tables, and passes a layout callback to emitir_documento_numerado. The callback receives the
 * registration, whose number goes into the path, title and footer. The table builders only convert
 * records into blocks and format their values through the laudo_formato functions. The chart
 * computes its scale first and draws later from its own copy of the points. The replaceable PDF
 * opener is kept between calls and guarded by a mutex.
 */
#include "reports/laudo_individual.h"

#include <QDesktopServices>
#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/familia_tipo.h"
#include "base/formato.h"
#include "reports/laudo_elementos.h"
#include "reports/laudo_formato.h"
#include "rules/documentos_ensaio.h"
#include "storage/banco.h"
#include "storage/registro_relatorios.h"

namespace korva::laudo {

using pdf::Alinhamento;
using pdf::mm;

namespace {

// Widths for label, value, label, value. Both sets add up to 174, the same as the three 58 mm
// result columns, so stacked tables line up. The family set moves 3 from each value to its label,
// which suits the longer labels there. A change to one width needs a matching change in another.
const std::vector<double> COLUNAS_GENERICAS = {36, 51, 36, 51};
const std::vector<double> COLUNAS_FAMILIA = {39, 48, 39, 48};

// Presence is tested, not the amount, so an age of zero prints "0 dias" and only an absent one
// prints "-".
QString idade(const RegistroEnsaio& e) {
  return e.idade_dias ? QStringLiteral("%1 dias").arg(*e.idade_dias) : QStringLiteral("-");
}

QString ensaio_idade(const RegistroEnsaio& e) {
  return texto(e.data_ensaio) + QStringLiteral(" · ") + idade(e);
}

// Each measure falls back on its own and the unit is always written: a missing middle value gives
// "390,0 × - × 190,0 mm", and three missing ones give "- × - × - mm".
QString dimensoes(std::optional<double> a, std::optional<double> b, std::optional<double> c) {
  return numero_br(a, 1) + QStringLiteral(" × ") + numero_br(b, 1) + QStringLiteral(" × ") +
         numero_br(c, 1) + QStringLiteral(" mm");
}

// Case and outer blanks are ignored. A blank mode becomes "-" and therefore counts as not quick.
bool modo_rapido(const RegistroEnsaio& e) {
  return texto(e.modo_ensaio).toLower() == QLatin1String("rapido");
}

// Label/value text: "-" through `texto` when blank.
QString t(const QString& v) { return texto(v); }

// The result row of three big values under a dark header.
pdf::BlocoPtr resultado_generico(const RegistroEnsaio& e) {
  const Estilos& s = ESTILOS();
  pdf::Tabela tab;
  tab.larguras_mm = {58, 58, 58};
  tab.grade_pt = 0.5;
  tab.cor_grade = COR_GRADE_LISTA;
  tab.margem_topo = tab.margem_base = 6;
  tab.centrar_vertical = true;
  // The labels are UTF-8 literals with accents, so they are decoded explicitly before being
  // escaped for the cell.
  auto cab = [&](const char* rotulo) {
    return pdf::celula(pdf::escapar(QString::fromUtf8(rotulo)), s.cabecalho_escuro,
                       COR_CABECALHO_ESCURO);
  };
  auto val = [&](const QString& v) { return pdf::celula(pdf::escapar(v), s.valor_resultado); };
  tab.linhas.push_back({cab("Carga máxima"), cab("Força máxima"), cab("Resistência")});
  // The values must stay in the order of the header row above, since only position ties them
  // together. Force has one decimal, load and strength have two.
  tab.linhas.push_back({val(valor_unidade(e.carga_max_tf, QStringLiteral("tf"), 2)),
                        val(valor_unidade(e.forca_max_kn, QStringLiteral("kN"), 1)),
                        val(valor_unidade(e.resistencia_mpa, QStringLiteral("MPa"), 2))});
  return pdf::tabela(std::move(tab));
}

// The chart's numbers: no decimals, a decimal point for the peak (as the live chart shows it).
QString sem_casas(double v) { return numero_br(v, 0); }

}  // namespace

// ---- viewer ------------------------------------------------------------------------------

namespace {
// A function-local static is created on first use and its initialisation is thread-safe, so an
// opener can be installed even while other files' globals are still being constructed.
std::mutex& mutex_abridor() {
  static std::mutex m;
  return m;
}
// Returns a reference to the shared object itself, so callers must hold mutex_abridor() for as
// long as they use it.
std::function<bool(QString)>& abridor() {
  static std::function<bool(QString)> f;
  return f;
}
}  // namespace

// Installing an empty function brings back the desktop's default, because abrir_pdf tests the
// opener before calling it.
void definir_abridor_pdf(std::function<bool(QString)> novo) {
  std::lock_guard trava(mutex_abridor());
  abridor() = std::move(novo);
}

bool abrir_pdf(const QString& caminho) {
  std::function<bool(QString)> f;
  {
    // The opener is copied under the lock and called after it is released. Calling it inside would
    // make other threads wait for the viewer, and an opener that itself called definir_abridor_pdf
    // would deadlock, since std::mutex is not recursive.
    std::lock_guard trava(mutex_abridor());
    f = abridor();
  }
  if (f) return f(caminho);
  // The desktop's association for PDF files (the shell's open action on Windows); no command
  // line is ever built from the path.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(caminho));
}

// ---- type records ------------------------------------------------------------------------

DadosEspecificos obter_dados_especificos(const RegistroEnsaio& ensaio) {
  return banco::buscar_dados_especificos_ensaio(ensaio);
}

std::optional<DadosPaver> obter_dados_paver(const RegistroEnsaio& ensaio) {
  // The family is decided first, so tests of other types never reach the paver query. An empty
  // result later makes gerar_laudo_individual look at the other layouts.
  if (familia_do_tipo(ensaio.tipo_amostra) != FamiliaTipo::Paver) return std::nullopt;
  return banco::buscar_paver_ensaio(ensaio.id);
}

// ---- tables ------------------------------------------------------------------------------

pdf::BlocoPtr criar_tabela_identificacao(const RegistroEnsaio& e) {
  // Each row holds two label/value pairs, matching the four widths in COLUNAS_GENERICAS. This is
  // the layout that needs no family data, so it also serves tests whose family record is missing.
  LinhasTabela linhas = {
      {QStringLiteral("Cliente do ensaio"), t(e.cliente), QStringLiteral("Obra"), t(e.obra)},
      {QStringLiteral("Lote / Traço"), t(e.lote_traco), QStringLiteral("Tipo de amostra"),
       t(e.tipo_amostra)},
      {QStringLiteral("Nº da amostra"), t(e.numero_amostra), QStringLiteral("Idade"), idade(e)},
      {QStringLiteral("Moldagem / fabricação"), t(e.data_moldagem),
       QStringLiteral("Data do ensaio"), t(e.data_ensaio)},
      {QStringLiteral("Resistência especificada"),
       valor_unidade(e.resistencia_especificada, QStringLiteral("MPa"), 2),
       QStringLiteral("Operador"), t(e.operador)},
  };
  adicionar_linha_nf(linhas, e);
  // The quick-mode row exists only in this table. That is enough because gerar_laudo_individual
  // sends every quick test here, whatever its family.
  if (modo_rapido(e))
    linhas.push_back({QStringLiteral("Modo do ensaio"),
                      QStringLiteral("Rápido · controle interno de qualidade"),
                      QStringLiteral("Finalidade"), QStringLiteral("Relatório de Ensaio")});
  return tabela_padrao(linhas, COLUNAS_GENERICAS);
}

pdf::BlocoPtr criar_tabela_resultado(const RegistroEnsaio& e) { return resultado_generico(e); }

// Takes the general fields from the test and the measured ones from the block record. Joined cells
// resolve each half separately, so a missing class still shows the sample type, as "- · " followed
// by it.
pdf::BlocoPtr criar_tabela_identificacao_bloco(const RegistroEnsaio& e, const DadosBloco& d) {
  LinhasTabela linhas = {
      {QStringLiteral("Cliente do ensaio"), t(e.cliente), QStringLiteral("Obra"), t(e.obra)},
      {QStringLiteral("Lote"), t(e.lote_traco), QStringLiteral("Amostra"), t(e.numero_amostra)},
      {QStringLiteral("Fabricação"), t(e.data_moldagem), QStringLiteral("Ensaio / idade"),
       ensaio_idade(e)},
      {QStringLiteral("Classe / amostra"),
       t(d.classe_uso) + QStringLiteral(" · ") + t(d.amostra_tipo),
       QStringLiteral("Resistência especificada"),
       valor_unidade(e.resistencia_especificada, QStringLiteral("MPa"), 2)},
      {QStringLiteral("Dimensões nominais C × L × H"),
       dimensoes(d.comprimento_nominal_mm, d.largura_nominal_mm, d.altura_nominal_mm),
       QStringLiteral("Dimensões médias C × L × H"),
       dimensoes(d.comprimento_medio_mm, d.largura_media_mm, d.altura_media_mm)},
      {QStringLiteral("Área bruta"), valor_unidade(d.area_bruta_mm2, QStringLiteral("mm²"), 1),
       QStringLiteral("Regularização"), t(d.regularizacao)},
      {QStringLiteral("Preparo"), t(d.preparo), QStringLiteral("Inspeção visual"),
       t(d.inspecao_visual)},
      {QStringLiteral("Umidade média"), valor_unidade(d.umidade_media_pct, QStringLiteral("%"), 1),
       QStringLiteral("Validação da umidade"), t(d.validacao_umidade)},
      {QStringLiteral("Referência"), t(d.referencia_norma), QStringLiteral("Operador"),
       t(e.operador)},
  };
  adicionar_linha_nf(linhas, e);
  return tabela_padrao(linhas, COLUNAS_FAMILIA);
}

// Puts the three common result values above the area used in the calculation and the moisture
// status. The grouping keeps both tables together, so a page break does not part the strength from
// the area behind it.
pdf::BlocoPtr criar_tabela_resultado_bloco(const RegistroEnsaio& e, const DadosBloco& d) {
  return pdf::grupo(
      {resultado_generico(e), pdf::espaco(mm(1.5)),
       tabela_padrao({{QStringLiteral("Área bruta de cálculo"),
                       valor_unidade(d.area_bruta_mm2, QStringLiteral("mm²"), 1),
                       QStringLiteral("Situação da umidade"), t(d.validacao_umidade)}},
                     COLUNAS_FAMILIA)},
      true);
}

// Lengths and diameters are shown with two decimals, but the h/d ratio and its correction factor
// with three. Both are close to small whole numbers, where a third decimal still carries
// information.
pdf::BlocoPtr criar_tabela_identificacao_cp(const RegistroEnsaio& e, const DadosCp& d) {
  LinhasTabela linhas = {
      {QStringLiteral("Cliente do ensaio"), t(e.cliente), QStringLiteral("Obra"), t(e.obra)},
      {QStringLiteral("Lote / Traço"), t(e.lote_traco), QStringLiteral("Amostra / exemplar"),
       t(e.numero_amostra) + QStringLiteral(" · ") + t(d.exemplar)},
      {QStringLiteral("Moldagem"), t(e.data_moldagem), QStringLiteral("Ensaio / idade"),
       ensaio_idade(e)},
      {QStringLiteral("Diâmetros ortogonais"),
       numero_br(d.diametro_1_mm, 2) + QStringLiteral(" / ") + numero_br(d.diametro_2_mm, 2) +
           QStringLiteral(" mm"),
       QStringLiteral("Diâmetro médio"),
       valor_unidade(d.diametro_medio_mm, QStringLiteral("mm"), 2)},
      {QStringLiteral("Altura medida"), valor_unidade(d.altura_medida_mm, QStringLiteral("mm"), 2),
       QStringLiteral("Relação h/d"), numero_br(d.relacao_hd, 3)},
      {QStringLiteral("Área de cálculo"), valor_unidade(d.area_mm2, QStringLiteral("mm²"), 1),
       QStringLiteral("Fator de correção h/d"), numero_br(d.fator_correcao_hd, 3)},
      {QStringLiteral("Preparação das extremidades"), t(d.preparacao_extremidades),
       QStringLiteral("Classe da máquina"), t(d.classe_maquina)},
      {QStringLiteral("Tipo de ruptura"), t(d.tipo_ruptura), QStringLiteral("Referência"),
       t(d.referencia_norma)},
      {QStringLiteral("Resistência especificada"),
       valor_unidade(e.resistencia_especificada, QStringLiteral("MPa"), 2),
       QStringLiteral("Operador"), t(e.operador)},
  };
  adicionar_linha_nf(linhas, e);
  return tabela_padrao(linhas, COLUNAS_FAMILIA);
}

// Repeats the correction factor beside the result, with the same field and decimals as in the
// identification table, so the two places cannot disagree.
pdf::BlocoPtr criar_tabela_resultado_cp(const RegistroEnsaio& e, const DadosCp& d) {
  return pdf::grupo(
      {resultado_generico(e), pdf::espaco(mm(1.5)),
       tabela_padrao({{QStringLiteral("Origem das dimensões"), t(d.origem_dimensoes),
                       QStringLiteral("Correção h/d aplicada"), numero_br(d.fator_correcao_hd, 3)}},
                     COLUNAS_FAMILIA)},
      true);
}

pdf::BlocoPtr criar_tabela_identificacao_paver(const RegistroEnsaio& e, const DadosPaver& d) {
  // The criterion is built beforehand because its cell can have two parts: 35 gives "35,0 MPa",
  // followed by the early-installation note when that applies.
  QString criterio = valor_unidade(d.resistencia_minima_aplicavel_mpa, QStringLiteral("MPa"), 1);
  if (d.instalacao_antecipada) criterio += QStringLiteral(" (instalação antes dos 28 dias)");
  LinhasTabela linhas = {
      {QStringLiteral("Cliente do ensaio"), t(e.cliente), QStringLiteral("Obra"), t(e.obra)},
      {QStringLiteral("Lote de fabricação"), t(e.lote_traco), QStringLiteral("Amostra"),
       t(e.numero_amostra)},
      {QStringLiteral("Fabricação"), t(e.data_moldagem), QStringLiteral("Ensaio / idade"),
       ensaio_idade(e)},
      {QStringLiteral("Classe do produto"), t(d.codigo_classe), QStringLiteral("Modelo / formato"),
       t(d.modelo)},
      {QStringLiteral("Dimensões nominais C × L × E"),
       dimensoes(d.comprimento_nominal_mm, d.largura_nominal_mm, d.espessura_nominal_mm),
       QStringLiteral("Índice de forma"), numero_br(d.indice_forma, 2)},
      {QStringLiteral("Área de carregamento"),
       valor_unidade(d.area_carregamento_mm2, QStringLiteral("mm²"), 2),
       QStringLiteral("Critério de resistência"), criterio},
  };
  adicionar_linha_nf(linhas, e);
  return tabela_padrao(linhas, COLUNAS_FAMILIA);
}

// Replaces the three-value table with a list of six measures and a detail table below it. Widths,
// labels and values are three parallel lists of six; adding or moving a column means changing all
// of them in the same way.
pdf::BlocoPtr criar_tabela_resultado_paver(const RegistroEnsaio& e, const DadosPaver& d) {
  const Estilos& s = ESTILOS();
  pdf::Tabela lista;
  lista.larguras_mm = {24, 44, 18, 30, 32, 28};
  lista.grade_pt = 0.4;
  lista.cor_grade = COR_GRADE_LISTA;
  lista.margem_topo = lista.margem_base = 5;
  lista.centrar_vertical = true;
  std::vector<pdf::Celula> cab, val;
  for (const char* rotulo : {"Massa", "Dimensões médias C × L × E", "Fator p", "Área",
                             "Força de ruptura", "Resistência"})
    cab.push_back(pdf::celula(pdf::escapar(QString::fromUtf8(rotulo)), s.cabecalho_escuro,
                              COR_CABECALHO_ESCURO));
  // The record holds kilonewtons and this list shows newtons: 250.5 becomes "250500,0 N". The
  // empty case is carried through, so a missing force prints "-" and not "0,0 N".
  const std::optional<double> forca_n =
      e.forca_max_kn ? std::optional<double>(*e.forca_max_kn * 1000.0) : std::nullopt;
  // Same order as the labels in the loop above. The loop only appends, so a swapped entry would
  // land under the wrong heading without any error.
  for (const QString& v :
       {valor_unidade(d.massa_medida_g, QStringLiteral("g"), 1),
        dimensoes(d.comprimento_medio_mm, d.largura_media_mm, d.espessura_media_mm),
        numero_br(d.fator_p, 2), valor_unidade(d.area_carregamento_mm2, QStringLiteral("mm²"), 2),
        valor_unidade(forca_n, QStringLiteral("N"), 1),
        valor_unidade(e.resistencia_mpa, QStringLiteral("MPa"), 1)})
    val.push_back(pdf::celula(pdf::escapar(v), s.tabela_negrito_centro));
  lista.linhas = {std::move(cab), std::move(val)};

  const bool conforme = d.dimensoes_conformes.value_or(false);
  const QString desvio = d.desvio_massa_percentual
                             ? numero_br(d.desvio_massa_percentual, 2) + QStringLiteral(" %")
                             : QStringLiteral("-");
  const LinhasTabela detalhes = {
      {QStringLiteral("Tensão-base F/A"),
       valor_unidade(d.tensao_base_mpa, QStringLiteral("MPa"), 2),
       QStringLiteral("Conformidade dimensional"),
       conforme ? QStringLiteral("CONFORME") : QStringLiteral("NÃO CONFORME")},
      {QStringLiteral("Massa de referência"),
       valor_unidade(d.massa_referencia_g, QStringLiteral("g"), 1),
       QStringLiteral("Desvio da massa"), desvio},
      {QStringLiteral("Observação dimensional"), t(d.observacao_dimensional),
       QStringLiteral("Referência"), t(d.referencia_norma)},
  };
  return pdf::grupo({pdf::tabela(std::move(lista)), pdf::espaco(mm(1.5)),
                     tabela_padrao(detalhes, COLUNAS_FAMILIA)},
                    true);
}

pdf::BlocoPtr criar_tabela_carregamento(const RegistroEnsaio& e) {
  // A range needs both ends: 0.3 and 0.8 give "0,30 a 0,80 MPa/s", while one limit alone gives "-"
  // instead of half a range.
  const QString faixa = e.taxa_min_referencia && e.taxa_max_referencia
                            ? numero_br(e.taxa_min_referencia, 2) + QStringLiteral(" a ") +
                                  numero_br(e.taxa_max_referencia, 2) + QStringLiteral(" MPa/s")
                            : QStringLiteral("-");
  const QString dentro = e.percentual_tempo_faixa
                             ? numero_br(e.percentual_tempo_faixa, 1) + QStringLiteral(" %")
                             : QStringLiteral("-");
  return tabela_padrao({{QStringLiteral("Faixa de referência"), faixa, QStringLiteral("Taxa média"),
                         valor_unidade(e.taxa_media_mpa_s, QStringLiteral("MPa/s"), 2)},
                        {QStringLiteral("Tempo dentro da faixa"), dentro,
                         QStringLiteral("Referência"), t(e.referencia_taxa)}},
                       COLUNAS_GENERICAS);
}

// ---- curve -------------------------------------------------------------------------------

namespace {
// One plotted point: time in seconds and stress in MPa, both present and finite once
// pontos_validos has built it.
struct PontoXY {
  double t, s;
};
// Scale and drawing both use this filter, so the axes always fit the points that are drawn. Points
// lacking either value are dropped and the rest keep their order. Removing NaN here also matters
// for the later sort, whose comparison would not be a valid ordering with it.
std::vector<PontoXY> pontos_validos(const std::vector<PontoCurva>& pontos) {
  std::vector<PontoXY> r;
  r.reserve(pontos.size());
  for (const PontoCurva& p : pontos)
    if (p.tempo_s && p.resistencia_mpa && std::isfinite(*p.tempo_s) &&
        std::isfinite(*p.resistencia_mpa))
      r.push_back({*p.tempo_s, *p.resistencia_mpa});
  return r;
}
}  // namespace

std::optional<EscalaCurva> calcular_escala_curva(const std::vector<PontoCurva>& pontos) {
  const auto v = pontos_validos(pontos);
  // One point makes no line. This check also guarantees that front() below has something to
  // return.
  if (v.size() < 2) return std::nullopt;
  double tmax = v.front().t, smax = v.front().s;
  for (const PontoXY& p : v) {
    tmax = std::max(tmax, p.t);
    smax = std::max(smax, p.s);
  }
  // The chart divides by the longest time, so a curve that never gets past zero has no usable
  // scale.
  if (tmax <= 0) return std::nullopt;
  EscalaCurva e;
  e.tempo_max = tmax;
  // Leaves 15% of headroom above the peak, with an axis of at least 10 MPa. A peak of 40 gives 46;
  // a peak of 8 would give 9.2 and is raised to 10.
  e.tensao_max = std::max(10.0, 1.15 * smax);
  // Six labels for five equal steps, read by index when the grid is drawn, so both loops there
  // must keep the same count. Only the text is rounded: an axis of 46 shows 0, 9, 18, 28, 37 and
  // 46, while the lines stay at exact fifths.
  for (int i = 0; i <= 5; ++i) {
    const double f = i / 5.0;
    e.rotulos_tensao.push_back(sem_casas(f * e.tensao_max));
    e.rotulos_tempo.push_back(sem_casas(f * e.tempo_max));
  }
  return e;
}

pdf::BlocoPtr criar_grafico_curva(const std::vector<PontoCurva>& pontos, double largura,
                                  double altura) {
  // No points at all and too few usable points get different messages. Neither case reaches the
  // drawing code, which relies on having at least two points and a positive time range.
  if (pontos.empty()) return p(CURVA_INDISPONIVEL, ESTILOS().normal);
  const auto escala = calcular_escala_curva(pontos);
  if (!escala) return p(CURVA_INSUFICIENTE, ESTILOS().normal);
  auto v = std::make_shared<std::vector<PontoXY>>(pontos_validos(pontos));
  // The line is drawn in list order, so points out of time order would make it run backwards. The
  // stable sort keeps the recorded order of points that share a time, so a sudden drop is still
  // drawn in the right direction.
  std::stable_sort(v->begin(), v->end(),
                   [](const PontoXY& a, const PontoXY& b) { return a.t < b.t; });

  // Everything is captured by value, or through the shared pointer, so the drawing does not depend
  // on this function's locals and can run after it has returned.
  return pdf::desenho(largura, altura, [v, e = *escala, largura, altura](QPainter& pintor) {
    // Coordinates measured from the bottom left, as the chart is specified; y flipped here.
    auto Y = [altura](double y) { return altura - y; };
    // The plot area inside the block. The left and bottom margins are the wider ones because the
    // axis labels and titles go there.
    const double x0 = 34, x1 = largura - 12, y0 = 27, y1 = altura - 16;
    // Linear mapping: time 0 falls on x0 and tempo_max on x1. The stress mapping below works the
    // same way upwards, so a peak of 40 on an axis of 46 sits at 87% of the plot height.
    auto px = [&](double tempo) { return x0 + tempo / e.tempo_max * (x1 - x0); };
    auto py = [&](double tensao) { return y0 + tensao / e.tensao_max * (y1 - y0); };
    const QString helvetica = QStringLiteral("Helvetica"),
                  negrito = QStringLiteral("Helvetica-Bold");
    const QColor cinza(0x55, 0x55, 0x55);
    pintor.setRenderHint(QPainter::Antialiasing, true);
    // drawPath fills even an open path with the current brush, so the curve must be drawn without
    // one. The brush is set only later, for the peak marker.
    pintor.setBrush(Qt::NoBrush);

    for (int i = 0; i <= 5; ++i) {
      const double y = y0 + i / 5.0 * (y1 - y0);
      pintor.setPen(QPen(QColor(0xE5, 0xE5, 0xE5), 0.5));
      pintor.drawLine(QLineF(x0, Y(y), x1, Y(y)));
      pdf::desenhar_texto(pintor, e.rotulos_tensao[static_cast<std::size_t>(i)], helvetica, 6.5,
                          cinza, QPointF(x0 - 6, Y(y - 2.5)), Alinhamento::direita);
    }
    for (int i = 0; i <= 5; ++i) {
      const double x = x0 + i / 5.0 * (x1 - x0);
      pintor.setPen(QPen(cinza, 0.5));
      pintor.drawLine(QLineF(x, Y(y0), x, Y(y0 - 3)));
      pdf::desenhar_texto(pintor, e.rotulos_tempo[static_cast<std::size_t>(i)], helvetica, 6.5,
                          cinza, QPointF(x, Y(y0 - 13)), Alinhamento::centro);
    }
    pintor.setPen(QPen(cinza, 0.8));
    pintor.drawLine(QLineF(x0, Y(y0), x0, Y(y1)));
    pintor.drawLine(QLineF(x0, Y(y0), x1, Y(y0)));
    const QColor titulo(0x33, 0x33, 0x33);
    pdf::desenhar_texto(pintor, QStringLiteral("MPa"), negrito, 7, titulo,
                        QPointF(10, Y((y0 + y1) / 2)), Alinhamento::centro, -90);
    pdf::desenhar_texto(pintor, QStringLiteral("Tempo (s)"), negrito, 7, titulo,
                        QPointF((x0 + x1) / 2, Y(4)), Alinhamento::centro);

    QPainterPath curva;
    // The path has to start at the first point; without moveTo the line would begin at the origin
    // of the drawing.
    curva.moveTo(px(v->front().t), Y(py(v->front().s)));
    for (std::size_t i = 1; i < v->size(); ++i) curva.lineTo(px((*v)[i].t), Y(py((*v)[i].s)));
    QPen caneta(Qt::black, 1.0);
    caneta.setJoinStyle(Qt::RoundJoin);
    pintor.setPen(caneta);
    pintor.drawPath(curva);

    // The first point with the largest stress.
    const PontoXY* pico = &v->front();
    for (const PontoXY& p : *v)
      if (p.s > pico->s) pico = &p;
    const double cx = px(pico->t), cy = py(pico->s);
    pintor.setPen(QPen(Qt::black, 0.7));
    pintor.setBrush(QColor(0xF2, 0xC3, 0x00));
    pintor.drawEllipse(QPointF(cx, Y(cy)), 3.2, 3.2);
    const QString rotulo =
        numero_br(pico->s, 2).replace(QLatin1Char(','), QLatin1Char('.')) + QStringLiteral(" MPa");
    // The label goes 8 above the marker but no higher than 2 below the top of the plot. With the
    // 15% headroom, that cap matters only when the plot is less than about 77 units high.
    pdf::desenhar_texto(pintor, rotulo, negrito, 7, Qt::black,
                        QPointF(cx, Y(std::min(cy + 8, y1 - 2))), Alinhamento::centro);
  });
}

// ---- document ----------------------------------------------------------------------------

QString gerar_laudo_individual(long long id_ensaio) {
  const std::optional<RegistroEnsaio> achado = banco::buscar_ensaio(id_ensaio);
  // Thrown before emitir_documento_numerado is called, so an unknown id does not start a numbered
  // document.
  if (!achado) throw ErroLaudo(QStringLiteral("Ensaio não encontrado."));
  const RegistroEnsaio& e = *achado;

  const DadosEspecificos especificos = obter_dados_especificos(e);
  const std::optional<DadosPaver> paver = obter_dados_paver(e);
  const std::vector<PontoCurva> pontos = banco::buscar_pontos_ensaio(e.id);
  // This one flag feeds the completeness check and also decides whether the loading section is
  // printed, so the two stay consistent.
  const bool tem_taxa = e.taxa_media_mpa_s.has_value();
  const auto classificacao = documentos_ensaio::avaliar_completude(e, especificos, tem_taxa);
  const std::optional<Json> equipamento = obter_equipamento(e.id);
  const Json emissor = carregar_dados_emissor();

  const bool rapido = modo_rapido(e);
  const FamiliaTipo familia = familia_do_tipo(e.tipo_amostra);
  const bool bloco = familia == FamiliaTipo::Bloco;
  const bool cilindro = familia == FamiliaTipo::Cilindro;
  pdf::BlocoPtr identificacao, resultado;
  // A detailed layout needs the matching family, its own record and a test that is not quick. If
  // one of these is missing the generic tables are used, so a block without block data still gets
  // a report. The tables are built once here and shared with the callback.
  if (paver && !rapido) {
    identificacao = criar_tabela_identificacao_paver(e, *paver);
    resultado = criar_tabela_resultado_paver(e, *paver);
  } else if (bloco && especificos.bloco && !rapido) {
    identificacao = criar_tabela_identificacao_bloco(e, *especificos.bloco);
    resultado = criar_tabela_resultado_bloco(e, *especificos.bloco);
  } else if (cilindro && especificos.cp && !rapido) {
    identificacao = criar_tabela_identificacao_cp(e, *especificos.cp);
    resultado = criar_tabela_resultado_cp(e, *especificos.cp);
  } else {
    identificacao = criar_tabela_identificacao(e);
    resultado = criar_tabela_resultado(e);
  }

  // The whole cleaned sample name, for the document title. The path below uses parte_nome_arquivo
  // instead, because only the file name has a length limit.
  const QString amostra_arquivo = limpar_nome_arquivo(e.numero_amostra);
  // Captures this function's locals by reference, so it must run before the function returns. It
  // copies the table blocks instead of moving them, so calling it again would find them intact.
  auto montar = [&](const RegistroRelatorio& registro) {
    DocumentoNumerado d;
    // The path is folder, report number, classification prefix and sample, the last three joined
    // by "_". A blank sample contributes "-", so that part is never empty.
    d.caminho = PASTA_LAUDOS() + QLatin1Char('/') +
                registro_relatorios::numero_para_arquivo(registro.numero_relatorio) +
                QLatin1Char('_') + classificacao.prefixo_arquivo + QLatin1Char('_') +
                parte_nome_arquivo(e.numero_amostra) + QStringLiteral(".pdf");

    pdf::DocumentoPdf& doc = d.documento;
    doc.definir_titulo(registro.numero_relatorio + QStringLiteral(" - ") +
                       titulo_capitalizado(classificacao.titulo) + QLatin1Char(' ') +
                       amostra_arquivo);
    doc.definir_autor(texto(emissor.value("nome_fantasia", Json())));
    doc.definir_desenhador_pagina(criar_desenhador_rodape(registro.numero_relatorio));

    // A heading stays on the page of what it introduces.
    auto secao_com = [&doc](const QString& titulo, pdf::BlocoPtr conteudo) {
      doc.adicionar(pdf::espaco(mm(3)));
      doc.adicionar(pdf::grupo({secao(titulo), std::move(conteudo)}, true));
    };
    doc.adicionar(criar_cabecalho(classificacao.titulo, registro));
    secao_com(QStringLiteral("1. IDENTIFICAÇÃO DA AMOSTRA"), identificacao);
    secao_com(QStringLiteral("2. RESULTADO DO ENSAIO"), resultado);
    secao_com(QStringLiteral("3. EQUIPAMENTO UTILIZADO"),
              criar_tabela_equipamento(equipamento, QStringList{texto(e.numero_amostra)}));
    // Sections 1 to 3 are fixed. From here the number advances only when a section is added, so
    // skipped ones leave no gap: with a loading rate the curve is 5 and the remarks 6, without it
    // they are 4 and 5.
    int n = 4;
    if (tem_taxa)
      secao_com(QStringLiteral("%1. RASTREABILIDADE DO CARREGAMENTO").arg(n++),
                criar_tabela_carregamento(e));
    secao_com(QStringLiteral("%1. CURVA DO ENSAIO").arg(n++), criar_grafico_curva(pontos));
    // Remarks made only of blanks get no section. Trimming serves just this test; the text is
    // printed as recorded.
    if (!e.observacoes.trimmed().isEmpty())
      secao_com(QStringLiteral("%1. OBSERVAÇÕES").arg(n++), p(e.observacoes, ESTILOS().normal));
    doc.adicionar(pdf::espaco(mm(3)));
    doc.adicionar(criar_bloco_autenticacao(registro, TIPO_INDIVIDUAL, QStringList{e.numero_amostra},
                                           equipamento));
    return d;
  };
  // The callback supplies path and content, while the test id is passed on as a list with a single
  // entry.
  return emitir_documento_numerado(TIPO_INDIVIDUAL, {e.id}, montar);
}

}  // namespace korva::laudo
