/*
 * Gathers the tests that belong in one joint report and prepares its contents as titles, table
 * rows, notes and label and value lines, without drawing them. formar_grupo builds the group that
 * most of the other functions take. The results functions return a table together with the
 * strengths found in it, and the summary functions work from such a list of strengths. For pavers,
 * carregar_dados_paver_grupo comes first, because it refuses a mixed group and supplies the items
 * the paver table needs.
 */
#include "reports/laudo_conjunto.h"

#include <algorithm>

#include "base/familia_tipo.h"
#include "reports/laudo_formato.h"
#include "rules/blocos.h"
#include "rules/documentos_ensaio.h"
#include "rules/estatisticas_ensaio.h"
#include "rules/pavers.h"
#include "rules/resumo_controle_cp.h"
#include "storage/banco.h"
#include "storage/controle_cp_banco.h"
#include "storage/gerenciamento_historico.h"

namespace korva::laudo {

namespace {

const QString SEPARADOR_DIMENSOES = QStringLiteral(" × ");

// Each measure is formatted separately, so a missing one does not remove the others or the two
// separators.
QString _dimensoes(std::optional<double> a, std::optional<double> b, std::optional<double> c,
                   int casas) {
  return numero_br(a, casas) + SEPARADOR_DIMENSOES + numero_br(b, casas) + SEPARADOR_DIMENSOES +
         numero_br(c, casas);
}

// Lower case makes the mode comparisons in this file independent of how the stored word is
// capitalised.
QString _modo_texto(const RegistroEnsaio& e) { return texto(e.modo_ensaio).toLower(); }

QString _inteiro(long long n) { return QString::number(n); }

// Equal optional numbers: both missing, or the same value.
bool _iguais(const DadosPaver& a, const DadosPaver& b) {
  // Numbers are compared exactly, without a tolerance: nominal thicknesses of 60 and 60.1 mm count
  // as different. Measured values such as the mass and the mean dimensions are not compared, since
  // they vary from piece to piece.
  return a.codigo_classe == b.codigo_classe && a.modelo == b.modelo &&
         a.comprimento_nominal_mm == b.comprimento_nominal_mm &&
         a.largura_nominal_mm == b.largura_nominal_mm &&
         a.espessura_nominal_mm == b.espessura_nominal_mm &&
         a.diametro_placa_mm == b.diametro_placa_mm &&
         a.resistencia_minima_aplicavel_mpa == b.resistencia_minima_aplicavel_mpa &&
         a.instalacao_antecipada == b.instalacao_antecipada;
}

// A piece whose dimensions were never judged counts as not conforming.
bool _conforme_dimensoes(const DadosPaver& p) { return p.dimensoes_conformes.value_or(false); }

// A specified strength that is absent or not above zero was not informed.
std::optional<double> _especificada(const RegistroEnsaio& e) {
  // The negated comparison also rejects a NaN, which a test for "<= 0.0" would let through.
  if (!e.resistencia_especificada || !(*e.resistencia_especificada > 0.0)) return std::nullopt;
  return e.resistencia_especificada;
}

}  // namespace

// Sorted, so the same tests give the same list whatever order the members are in: 12, 9, 10
// becomes 9, 10, 12. The members themselves are not reordered.
std::vector<long long> GrupoLaudo::ids() const {
  std::vector<long long> r;
  r.reserve(membros.size());
  for (const auto& m : membros) r.push_back(m.ensaio.id);
  std::sort(r.begin(), r.end());
  return r;
}

// Outer spaces and letter case do not count: " Obra A" and "obra a" give equal keys. Spaces inside
// a field still do. The fields keep a fixed position, so the same word as client and as works is
// not confused.
QStringList chave_grupo(const RegistroEnsaio& e) {
  QStringList chave;
  for (const QString* campo :
       {&e.cliente, &e.obra, &e.lote_traco, &e.tipo_amostra, &e.data_ensaio, &e.modo_ensaio})
    chave << campo->trimmed().toCaseFolded();
  return chave;
}

bool modo_rapido(const RegistroEnsaio& ensaio) {
  return _modo_texto(ensaio) == QLatin1String("rapido");
}

// Quick mode is tested first, so a paver or block tested in that mode gets the general report.
// Cylinders also fall under Geral here; their own table is chosen separately by tipo_resultados.
TipoGrupo tipo_grupo(const RegistroEnsaio& base) {
  if (modo_rapido(base)) return TipoGrupo::Geral;
  switch (familia_do_tipo(base.tipo_amostra)) {
    case FamiliaTipo::Paver:
      return TipoGrupo::Paver;
    case FamiliaTipo::Bloco:
      return TipoGrupo::Bloco;
    default:
      return TipoGrupo::Geral;
  }
}

// Looks up the tests by the same six fields that chave_grupo uses, then applies the history
// filter. When the filter removes `base` itself, the result does not contain it.
std::vector<RegistroEnsaio> buscar_grupo_ativo(const RegistroEnsaio& base) {
  return gerenciamento_historico::filtrar_ativos(
      banco::buscar_mesmo_grupo(base.cliente, base.obra, base.lote_traco, base.tipo_amostra,
                                base.data_ensaio, base.modo_ensaio));
}

// The base is stored apart from the members, so it is available for headings even when the filter
// left it out of them. Throws ErroLaudo when the id does not exist or when no member remains.
GrupoLaudo formar_grupo(long long id_ensaio) {
  std::optional<RegistroEnsaio> base = banco::buscar_ensaio(id_ensaio);
  if (!base) throw ErroLaudo(QStringLiteral("Ensaio não encontrado."));
  GrupoLaudo grupo;
  grupo.base = *base;
  grupo.tipo = tipo_grupo(grupo.base);
  for (RegistroEnsaio& e : buscar_grupo_ativo(grupo.base)) {
    // The specific data must be read before the push below, because the record is moved there and
    // can no longer be relied on afterwards.
    DadosEspecificos especificos = banco::buscar_dados_especificos_ensaio(e);
    grupo.membros.push_back({std::move(e), std::move(especificos)});
  }
  if (grupo.membros.empty())
    throw ErroLaudo(QStringLiteral("Nenhum ensaio encontrado para este grupo."));
  return grupo;
}

// The group may claim conformity in its title when every member is complete and the first one
// gives a non-blank reference. Advanced mode then makes it a "laudo" and other modes a "relatório
// técnico"; failing either condition, the plain title is used.
ClassificacaoGrupo classificar_grupo(const GrupoLaudo& grupo) {
  ClassificacaoGrupo c;
  // An empty group must not count as complete, which the loop alone would not prevent.
  c.completo = !grupo.membros.empty();
  for (std::size_t i = 0; i < grupo.membros.size(); ++i) {
    const MembroGrupo& m = grupo.membros[i];
    const auto r = documentos_ensaio::avaliar_completude(m.ensaio, m.especificos,
                                                         m.ensaio.taxa_media_mpa_s.has_value());
    // One incomplete test is enough to take the claim away from the whole group.
    c.completo = c.completo && r.completo;
    // The title carries a single reference, taken from the first member; those of later members
    // are not looked at.
    if (i == 0) c.referencia = r.referencia_norma.trimmed();
  }
  const bool avancado = _modo_texto(grupo.base) == QLatin1String("avancado");
  if (c.completo && !c.referencia.isEmpty()) {
    // With a reference "REF" the advanced title reads "LAUDO TÉCNICO DE ENSAIO CONJUNTO — CONFORME
    // REF".
    const QString sufixo = QStringLiteral(" — CONFORME ") + c.referencia;
    if (avancado) {
      c.titulo = QStringLiteral("LAUDO TÉCNICO DE ENSAIO CONJUNTO") + sufixo;
      c.tipo_arquivo = QStringLiteral("Laudo_Tecnico_Conjunto");
    } else {
      c.titulo = QStringLiteral("RELATÓRIO TÉCNICO DE ENSAIO CONJUNTO") + sufixo;
      c.tipo_arquivo = QStringLiteral("Relatorio_Tecnico_Conjunto");
    }
  } else {
    c.titulo = QStringLiteral("RELATÓRIO DE ENSAIO CONJUNTO");
    c.tipo_arquivo = QStringLiteral("Relatorio_Conjunto");
  }
  return c;
}

// The result has one item per member, in member order; resultados_paver_grupo pairs the two lists
// by position.
std::vector<DadosPaver> carregar_dados_paver_grupo(const GrupoLaudo& grupo) {
  std::vector<DadosPaver> itens;
  itens.reserve(grupo.membros.size());
  for (const MembroGrupo& m : grupo.membros) {
    if (!m.especificos.paver)
      throw ErroLaudo(QStringLiteral("A amostra %1 não possui os dados de paver da versão "
                                     "1.0.2.")
                          .arg(texto(m.ensaio.numero_amostra)));
    itens.push_back(*m.especificos.paver);
  }
  // Comparing with the first item is enough, as equality to it makes the items equal to one
  // another. With no items the body does not run, so front() is not called on an empty vector.
  for (const DadosPaver& p : itens)
    if (!_iguais(p, itens.front()))
      throw ErroLaudo(QStringLiteral(
          "O grupo contém pavers com classe, modelo, dimensões nominais, placa ou critério de "
          "resistência diferentes. Gere relatórios separados."));
  return itens;
}

// ---- Table contents ----

EstiloTabela estilo_lista(double fonte_pt, double grade_pt, double margem_pt) {
  // Properties not set here keep the defaults of EstiloTabela.
  EstiloTabela e;
  e.fonte_pt = fonte_pt;
  e.grade_pt = grade_pt;
  e.margem_vertical_pt = margem_pt;
  return e;
}

// Meant for tables with a header and one row of values, which is why striping and header
// repetition are turned off. The value font has its own size, so results can be larger than their
// titles.
EstiloTabela estilo_resumo(double fonte_pt, double grade_pt, double fonte_valores_pt) {
  EstiloTabela e;
  e.fonte_pt = fonte_pt;
  e.fonte_valores_pt = fonte_valores_pt;
  e.grade_pt = grade_pt;
  e.cor_grade = QStringLiteral("#999999");
  e.fundo_cabecalho = QStringLiteral("#F2C300");
  e.cabecalho_escuro = false;
  e.tudo_negrito = true;
  e.alternar_linhas = false;
  e.repetir_cabecalho = false;
  e.margem_vertical_pt = 5.0;
  return e;
}

// Rows hold two label and value pairs side by side. The count comes from the caller and is not
// checked against any group.
LinhasPadrao linhas_grupo_identificacao(const RegistroEnsaio& base, int quantidade) {
  LinhasPadrao linhas{
      {QStringLiteral("Cliente do ensaio"), texto(base.cliente), QStringLiteral("Obra"),
       texto(base.obra)},
      {QStringLiteral("Lote / Traço"), texto(base.lote_traco), QStringLiteral("Tipo"),
       texto(base.tipo_amostra)},
      {QStringLiteral("Data do ensaio"), texto(base.data_ensaio), QStringLiteral("Quantidade"),
       _inteiro(quantidade)},
  };
  // Called after the fixed rows, so what it adds for the invoice number follows them.
  adicionar_linha_nf(linhas, base);
  return linhas;
}

// `d` speaks for the whole group: class, model, nominal dimensions and strength criterion are
// among the fields that carregar_dados_paver_grupo requires to be equal.
LinhasPadrao linhas_grupo_identificacao_paver(const RegistroEnsaio& base, const DadosPaver& d,
                                              int quantidade) {
  QString criterio = valor_unidade(d.resistencia_minima_aplicavel_mpa, QStringLiteral("MPa"), 1);
  // The note sits next to the minimum strength, so the reader sees that the early installation
  // condition applies to that criterion.
  if (d.instalacao_antecipada) criterio += QStringLiteral(" · instalação antes dos 28 dias");
  LinhasPadrao linhas{
      {QStringLiteral("Cliente do ensaio"), texto(base.cliente), QStringLiteral("Obra"),
       texto(base.obra)},
      {QStringLiteral("Lote de fabricação"), texto(base.lote_traco),
       QStringLiteral("Data do ensaio"), texto(base.data_ensaio)},
      {QStringLiteral("Classe / modelo"),
       texto(d.codigo_classe) + QStringLiteral(" · ") + texto(d.modelo),
       QStringLiteral("Quantidade"), _inteiro(quantidade)},
      {QStringLiteral("Dimensões nominais C × L × E"),
       _dimensoes(d.comprimento_nominal_mm, d.largura_nominal_mm, d.espessura_nominal_mm, 1) +
           QStringLiteral(" mm"),
       QStringLiteral("Área de carregamento"),
       valor_unidade(d.area_carregamento_mm2, QStringLiteral("mm²"), 2)},
      {QStringLiteral("Critério de resistência"), criterio, QStringLiteral("Referência"),
       texto(d.referencia_norma)},
  };
  adicionar_linha_nf(linhas, base);
  return linhas;
}

// Selects the columns of the results table, not the kind of report. Cylinders have a layout of
// their own here, while pavers fall to Geral because resultados_paver_grupo builds their table.
TipoResultados tipo_resultados(const RegistroEnsaio& primeiro) {
  if (modo_rapido(primeiro)) return TipoResultados::Geral;
  switch (familia_do_tipo(primeiro.tipo_amostra)) {
    case FamiliaTipo::Bloco:
      return TipoResultados::Bloco;
    case FamiliaTipo::Cilindro:
      return TipoResultados::Cilindro;
    default:
      return TipoResultados::Geral;
  }
}

namespace {

// The cells must match the six block columns set in resultados_grupo. Without block data the
// dimensions and area show "-", while load and strength still come from the test.
QStringList _linha_bloco(const MembroGrupo& m) {
  const RegistroEnsaio& e = m.ensaio;
  const auto& b = m.especificos.bloco;
  return {_inteiro(e.id),
          texto(e.numero_amostra),
          b ? _dimensoes(b->comprimento_medio_mm, b->largura_media_mm, b->altura_media_mm, 1)
            : QStringLiteral("-"),
          b ? numero_br(b->area_bruta_mm2, 1) : QStringLiteral("-"),
          numero_br(e.carga_max_tf, 2),
          numero_br(e.resistencia_mpa, 2)};
}

// Supplies the seven cells of the cylinder layout, with "-" for dimensions, h/d and factor when
// the specimen data are missing.
QStringList _linha_cilindro(const MembroGrupo& m) {
  const RegistroEnsaio& e = m.ensaio;
  const auto& cp = m.especificos.cp;
  QString dimensoes = QStringLiteral("-");
  if (cp) {
    std::optional<double> diametro = cp->diametro_medio_mm;
    // A mean diameter of zero is treated as not measured: a mean of 0 with a calculation diameter
    // of 100 shows 100. The height falls back only when it is missing, so a zero height would be
    // shown.
    if (!diametro || *diametro == 0.0) diametro = cp->diametro_calculo_mm;
    const std::optional<double> altura =
        cp->altura_medida_mm ? cp->altura_medida_mm : cp->altura_calculo_mm;
    dimensoes = numero_br(diametro, 2) + SEPARADOR_DIMENSOES + numero_br(altura, 2);
  }
  return {_inteiro(e.id),
          texto(e.numero_amostra),
          dimensoes,
          cp ? numero_br(cp->relacao_hd, 3) : QStringLiteral("-"),
          cp ? numero_br(cp->fator_correcao_hd, 3) : QStringLiteral("-"),
          numero_br(e.carga_max_tf, 2),
          numero_br(e.resistencia_mpa, 2)};
}

// Reads only the test record, so this layout also works for tests without family data.
QStringList _linha_geral(const MembroGrupo& m) {
  const RegistroEnsaio& e = m.ensaio;
  return {_inteiro(e.id),
          texto(e.numero_amostra),
          texto(e.data_moldagem),
          e.idade_dias ? QStringLiteral("%1 d").arg(*e.idade_dias) : QStringLiteral("-"),
          numero_br(e.carga_max_tf, 2),
          numero_br(e.forca_max_kn, 1),
          numero_br(e.resistencia_mpa, 2)};
}

}  // namespace

// The first member decides the layout for the whole table. The strengths are returned beside it so
// that the summary need not go through the members again.
ResultadosGrupo resultados_grupo(const GrupoLaudo& grupo) {
  ResultadosGrupo r;
  TabelaLista& t = r.tabela;
  t.estilo = estilo_lista(8.0, 0.4, 4.0);
  const TipoResultados tipo =
      grupo.membros.empty() ? TipoResultados::Geral : tipo_resultados(grupo.membros.front().ensaio);
  // The general row is the default; the block and cylinder cases replace it together with their
  // headers, and cells and columns must stay in step.
  QStringList (*linha)(const MembroGrupo&) = _linha_geral;
  switch (tipo) {
    case TipoResultados::Bloco:
      t.cabecalho = {QStringLiteral("ID"),
                     QStringLiteral("Amostra"),
                     QStringLiteral("C × L × H médios (mm)"),
                     QStringLiteral("Área bruta mm²"),
                     QStringLiteral("Carga tf"),
                     QStringLiteral("MPa")};
      // The widths add up to 174 mm, as they do in the cylinder and general layouts; a wider
      // column has to take its space from another.
      t.larguras_mm = {16, 28, 52, 30, 26, 22};
      linha = _linha_bloco;
      break;
    case TipoResultados::Cilindro:
      t.cabecalho = {
          QStringLiteral("ID"),  QStringLiteral("Amostra"), QStringLiteral("Ø médio × H (mm)"),
          QStringLiteral("h/d"), QStringLiteral("Fator"),   QStringLiteral("Carga tf"),
          QStringLiteral("MPa")};
      t.larguras_mm = {12, 25, 49, 20, 20, 26, 22};
      linha = _linha_cilindro;
      break;
    case TipoResultados::Geral:
      t.cabecalho = {QStringLiteral("ID"),       QStringLiteral("Amostra"),
                     QStringLiteral("Moldagem"), QStringLiteral("Idade"),
                     QStringLiteral("Carga tf"), QStringLiteral("Forca kN"),
                     QStringLiteral("MPa")};
      t.larguras_mm = {12, 31, 29, 18, 28, 29, 27};
      break;
  }
  t.colunas_inteiras = {0};
  for (const MembroGrupo& m : grupo.membros) {
    t.linhas.push_back(linha(m));
    // A test without a strength keeps its row but adds nothing to this list, so the list can be
    // shorter than the table.
    if (m.ensaio.resistencia_mpa) r.resistencias.push_back(m.ensaio.resistencia_mpa);
  }
  return r;
}

// Stricter than resultados_grupo: a missing strength or force stops the report with an error
// naming the sample, instead of showing a dash. `itens` must be in member order, as
// carregar_dados_paver_grupo returns it; the loop ends at the shorter of the two lists.
ResultadosGrupo resultados_paver_grupo(const GrupoLaudo& grupo,
                                       const std::vector<DadosPaver>& itens) {
  ResultadosGrupo r;
  TabelaLista& t = r.tabela;
  t.estilo = estilo_lista(6.8, 0.35, 3.5);
  t.cabecalho = {
      QStringLiteral("Amostra"), QStringLiteral("Massa g"),  QStringLiteral("C × L × E médias mm"),
      QStringLiteral("p"),       QStringLiteral("Área mm²"), QStringLiteral("Força N"),
      QStringLiteral("MPa"),     QStringLiteral("Dim.")};
  t.larguras_mm = {22, 19, 39, 11, 23, 25, 18, 13};
  for (std::size_t i = 0; i < grupo.membros.size() && i < itens.size(); ++i) {
    const RegistroEnsaio& e = grupo.membros[i].ensaio;
    const DadosPaver& p = itens[i];
    if (!e.resistencia_mpa || !e.forca_max_kn)
      throw ErroLaudo(
          QStringLiteral("A amostra %1 não possui resistência ou força registrada e não pode "
                         "ser listada no relatório do grupo.")
              .arg(texto(e.numero_amostra)));
    // The column is in newtons while the test stores kilonewtons: 123.4 kN is listed as 123400 N.
    t.linhas.push_back(
        {texto(e.numero_amostra), numero_br(p.massa_medida_g, 1),
         _dimensoes(p.comprimento_medio_mm, p.largura_media_mm, p.espessura_media_mm, 1),
         numero_br(p.fator_p, 2), numero_br(p.area_carregamento_mm2, 1),
         numero_br(*e.forca_max_kn * 1000.0, 1), numero_br(e.resistencia_mpa, 1),
         _conforme_dimensoes(p) ? QStringLiteral("OK") : QStringLiteral("NC")});
    r.resistencias.push_back(e.resistencia_mpa);
  }
  return r;
}

// From six tests on, the table gains a standard deviation column. `quantidade` is shown as given
// and chooses the layout, while the statistics come from the list: six tests of which five have a
// strength still use the wider form.
TabelaLista tabela_resumo(const std::vector<std::optional<double>>& resistencias, int quantidade) {
  const auto est = estatisticas_ensaio::calcular_estatisticas_resistencias(resistencias);
  const QString mpa = QStringLiteral("MPa");
  TabelaLista t;
  if (quantidade >= 6) {
    t.estilo = estilo_resumo(7.5, 0.5, 10.5);
    t.cabecalho = {QStringLiteral("Quantidade"), QStringLiteral("Média"),
                   QStringLiteral("Desvio-padrão"), QStringLiteral("Menor resultado"),
                   QStringLiteral("Maior resultado")};
    // Five columns of 34.8 mm and four of 43.5 mm both make 174 mm, so the two forms are equally
    // wide.
    t.larguras_mm = std::vector<double>(5, 34.8);
    t.linhas.push_back({_inteiro(quantidade), valor_unidade(est.media, mpa, 2),
                        valor_unidade(est.desvio_padrao_amostral, mpa, 2),
                        valor_unidade(est.menor, mpa, 2), valor_unidade(est.maior, mpa, 2)});
  } else {
    t.estilo = estilo_resumo(8.0, 0.5, 11.0);
    t.cabecalho = {QStringLiteral("Quantidade"), QStringLiteral("Média"),
                   QStringLiteral("Menor resultado"), QStringLiteral("Maior resultado")};
    t.larguras_mm = std::vector<double>(4, 43.5);
    t.linhas.push_back({_inteiro(quantidade), valor_unidade(est.media, mpa, 2),
                        valor_unidade(est.menor, mpa, 2), valor_unidade(est.maior, mpa, 2)});
  }
  return t;
}

namespace {

// "CONFORME" when the adopted value reaches the minimum; "-" without a minimum to judge by.
QString _situacao(double adotado, std::optional<double> minimo) {
  // Compares the full value, not the rounded one on the page: 34.96 against a minimum of 35 is
  // "NÃO CONFORME", although to one decimal both read 35.0.
  if (!minimo) return QStringLiteral("-");
  return adotado >= *minimo ? QStringLiteral("CONFORME") : QStringLiteral("NÃO CONFORME");
}

}  // namespace

// Fills either a table or, when the characteristic strength is not available, label and value
// lines with the reason and a paragraph. The caller has to handle both forms; `disponivel` tells
// which one it got.
ResumoGrupo resumo_caracteristico_paver(const std::vector<std::optional<double>>& resistencias,
                                        const DadosPaver& dados) {
  const auto r = pavers::calcular_fpk_2026(
      std::span<const std::optional<double>>(resistencias.data(), resistencias.size()));
  const std::optional<double> minimo = dados.resistencia_minima_aplicavel_mpa;
  const QString mpa = QStringLiteral("MPa");
  ResumoGrupo resumo;
  resumo.disponivel = r.disponivel;
  if (!r.disponivel) {
    resumo.linhas_padrao = {
        {QStringLiteral("Quantidade"), _inteiro(r.n), QStringLiteral("Resultado característico"),
         QStringLiteral("NÃO DISPONÍVEL")},
        {QStringLiteral("Motivo"), texto(r.motivo), QStringLiteral("Critério mínimo"),
         valor_unidade(minimo, mpa, 1)},
    };
    resumo.paragrafo = QStringLiteral(
        "O relatório registra os resultados individuais, mas não declara a conformidade de "
        "resistência do lote sem fpk,est disponível.");
    return resumo;
  }
  TabelaLista t;
  t.estilo = estilo_resumo(6.8, 0.4);
  t.cabecalho = {QStringLiteral("Quantidade"),
                 QStringLiteral("Coef. Psi"),
                 QStringLiteral("fpk,est pela expressão"),
                 QStringLiteral("Limite Psi x fp(1)"),
                 QStringLiteral("fpk adotado"),
                 QStringLiteral("Mínimo"),
                 QStringLiteral("Resistência")};
  t.larguras_mm = {21, 15, 31, 31, 27, 23, 28};
  // The verdict uses the adopted value, not the result of the expression or the Psi limit, which
  // are listed beside it.
  t.linhas.push_back({_inteiro(r.n), numero_br(r.psi, 2), valor_unidade(r.fpk_expressao, mpa, 1),
                      valor_unidade(r.limite_psi, mpa, 1), valor_unidade(r.fpk_adotado, mpa, 1),
                      valor_unidade(minimo, mpa, 1), _situacao(r.fpk_adotado, minimo)});
  resumo.tabela = std::move(t);
  return resumo;
}

// Unlike the paver version, an unavailable result still yields a table: the ordinary statistics,
// with the reason as the paragraph. The quantity there is the number of strengths, so tests
// without one are not counted.
ResumoGrupo resumo_caracteristico_bloco(const std::vector<std::optional<double>>& resistencias,
                                        const RegistroEnsaio& base) {
  const auto r = blocos::calcular_fbk_est(resistencias);
  const QString mpa = QStringLiteral("MPa");
  ResumoGrupo resumo;
  resumo.disponivel = r.disponivel;
  if (!r.disponivel) {
    resumo.tabela = tabela_resumo(resistencias, int(resistencias.size()));
    resumo.paragrafo = r.motivo;
    return resumo;
  }
  TabelaLista t;
  t.estilo = estilo_resumo(6.7, 0.4);
  t.cabecalho = {QStringLiteral("Quantidade"),
                 QStringLiteral("i"),
                 QStringLiteral("Psi"),
                 QStringLiteral("fbk pela expressão"),
                 QStringLiteral("Limite Psi × fb(1)"),
                 QStringLiteral("fbk adotado"),
                 QStringLiteral("Situação")};
  t.larguras_mm = {21, 12, 16, 32, 33, 29, 31};
  // The minimum is the specified strength of the base test. When that is missing or zero the
  // verdict is "-", so a strength that was not informed cannot produce a "CONFORME".
  t.linhas.push_back({_inteiro(r.n), _inteiro(r.i), numero_br(r.psi, 2),
                      valor_unidade(r.fbk_expressao, mpa, 2), valor_unidade(r.limite_psi, mpa, 2),
                      valor_unidade(r.fbk_adotado, mpa, 2),
                      _situacao(r.fbk_adotado, _especificada(base))});
  resumo.tabela = std::move(t);
  return resumo;
}

// The empty result means there is no note to print, as for blocks and for general groups of fewer
// than six tests.
QString nota_pos_resumo(const GrupoLaudo& grupo) {
  switch (grupo.tipo) {
    case TipoGrupo::Paver: {
      // Members without paver data are counted as deviating too, so the favourable sentence needs
      // a positive evaluation from every member.
      long long fora = 0;
      for (const MembroGrupo& m : grupo.membros)
        if (!m.especificos.paver || !_conforme_dimensoes(*m.especificos.paver)) ++fora;
      if (fora == 0) return QStringLiteral("Avaliação dimensional da amostra: CONFORME.");
      return QStringLiteral(
                 "Avaliação dimensional da amostra: NÃO CONFORME · %1 peça(s) com "
                 "desvio.")
          .arg(fora);
    }
    case TipoGrupo::Geral:
      // Six is also the limit at which tabela_resumo starts to show the standard deviation.
      return grupo.membros.size() >= 6 ? NOTA_ESTATISTICA : QString();
    case TipoGrupo::Bloco:
      break;
  }
  return {};
}

// One member with a mean rate is enough; the table then lists the whole group, including members
// without a rate.
bool tem_rastreabilidade(const GrupoLaudo& grupo) {
  return std::any_of(grupo.membros.begin(), grupo.membros.end(),
                     [](const MembroGrupo& m) { return m.ensaio.taxa_media_mpa_s.has_value(); });
}

TabelaLista tabela_rastreabilidade_grupo(const GrupoLaudo& grupo) {
  TabelaLista t;
  t.estilo = estilo_lista(8.0, 0.4, 4.0);
  t.cabecalho = {QStringLiteral("Amostra"), QStringLiteral("Faixa MPa/s"),
                 QStringLiteral("Taxa média"), QStringLiteral("% na faixa")};
  t.larguras_mm = {46, 48, 40, 40};
  for (const MembroGrupo& m : grupo.membros) {
    const RegistroEnsaio& e = m.ensaio;
    // A range needs both limits; with one of them missing a dash is shown instead of half a range.
    const QString faixa = (e.taxa_min_referencia && e.taxa_max_referencia)
                              ? numero_br(e.taxa_min_referencia, 2) + QStringLiteral(" - ") +
                                    numero_br(e.taxa_max_referencia, 2)
                              : QStringLiteral("-");
    const QString percentual = e.percentual_tempo_faixa
                                   ? numero_br(e.percentual_tempo_faixa, 1) + QLatin1Char('%')
                                   : QStringLiteral("-");
    t.linhas.push_back(
        {texto(e.numero_amostra), faixa, numero_br(e.taxa_media_mpa_s, 2), percentual});
  }
  return t;
}

// Remarks that are blank after trimming are left out, so the result may be empty; the others keep
// member order.
std::vector<ObservacaoAmostra> observacoes_grupo(const GrupoLaudo& grupo) {
  std::vector<ObservacaoAmostra> r;
  for (const MembroGrupo& m : grupo.membros) {
    const QString obs = m.ensaio.observacoes.trimmed();
    if (obs.isEmpty()) continue;
    r.push_back({QStringLiteral("Amostra %1:").arg(texto(m.ensaio.numero_amostra)), obs});
  }
  return r;
}

// One entry per member, in member order and with repeated numbers kept.
QStringList amostras_grupo(const GrupoLaudo& grupo) {
  QStringList r;
  for (const MembroGrupo& m : grupo.membros) r << texto(m.ensaio.numero_amostra);
  return r;
}

// Passes one entry per equipment group, including groups whose data are missing, since the number
// of entries decides between single and multiple equipment.
std::optional<Json> equipamento_autenticacao_de(const std::vector<GrupoEquipamento>& equipamentos) {
  std::vector<std::optional<Json>> distintos;
  for (const GrupoEquipamento& g : equipamentos) distintos.push_back(g.dados);
  return equipamento_autenticacao(distintos);
}

// Reduces the equipment to the single model and serial an authentication can carry. No entry gives
// none and one entry is returned unchanged, even if it is empty. Several become a combined object:
// serials A1, missing and B2 give "A1, B2".
std::optional<Json> equipamento_autenticacao(const std::vector<std::optional<Json>>& distintos) {
  if (distintos.empty()) return std::nullopt;
  if (distintos.size() == 1) return distintos.front();
  QStringList series;
  for (const auto& dados : distintos) {
    // Data that are absent, are not an object or have no serial all come out as "-", and the next
    // step leaves them out of the list.
    const QString serie = dados && dados->is_object() && dados->contains("numero_serie")
                              ? texto((*dados)["numero_serie"])
                              : QStringLiteral("-");
    if (serie != QLatin1String("-")) series << serie;
  }
  Json r = Json::object();
  r["modelo"] = "Múltiplos equipamentos";
  r["numero_serie"] = series.join(QStringLiteral(", ")).toStdString();
  return r;
}

namespace {

std::optional<controle_cp::ControleLote> controle_dos_ensaios(
    const std::vector<RegistroEnsaio>& ensaios) {
  // A group with only some tests under control still shows the section: its reason tells the
  // operator which exemplars are missing.
  if (!controle_cp::status_controle_grupo(ensaios).algum_controlado) return std::nullopt;
  // The specified strength is taken over all the tests, and whether they disagree travels with the
  // result, so the section can report it.
  const controle_cp::FckLote fck = controle_cp::fck_especificado_lote(ensaios);
  return controle_cp::ControleLote{controle_cp::calcular_controle_grupo(ensaios, fck.valor),
                                   fck.divergente};
}

}  // namespace

// Works from the members already loaded, so the section describes the same tests as the rest of
// the report. None for types that are not test cylinders, or when no member is under control.
std::optional<controle_cp::ControleLote> controle_lote(const GrupoLaudo& grupo) {
  if (!controle_cp::eh_tipo_cp(grupo.base.tipo_amostra)) return std::nullopt;
  std::vector<RegistroEnsaio> ensaios;
  ensaios.reserve(grupo.membros.size());
  for (const MembroGrupo& m : grupo.membros) ensaios.push_back(m.ensaio);
  return controle_dos_ensaios(ensaios);
}

// For a caller that has one test and no group: the other tests are fetched from the database, with
// the same filter as formar_grupo.
std::optional<controle_cp::ControleLote> controle_lote(const RegistroEnsaio& base) {
  if (!controle_cp::eh_tipo_cp(base.tipo_amostra)) return std::nullopt;
  return controle_dos_ensaios(buscar_grupo_ativo(base));
}

// These rows have one label and one value, unlike the identification rows, which hold two pairs.
LinhasPadrao linhas_controle_lote(const controle_cp::ControleLote& controle) {
  LinhasPadrao linhas;
  for (const auto& [rotulo, valor] : controle_cp::resumo_controle_lote(controle))
    linhas.push_back({rotulo, valor});
  return linhas;
}

}  // namespace korva::laudo
