/*
 * Decides which standard, title and file-name prefix a test's document may carry by collecting
 * everything the record lacks. Quick mode leaves at once with a fixed answer; any other mode
 * passes the identification check, the loading-rate check and then the check of the one family its
 * type belongs to. They all append to the same list, in the order it is printed. Completeness,
 * title and prefix are derived from that list at the end, so a new check has to run before that
 * point.
 */
#include "rules/documentos_ensaio.h"

#include "base/familia_tipo.h"
#include "rules/blocos.h"
#include "rules/corpos_prova.h"
#include "rules/pavers.h"

namespace korva::documentos_ensaio {

namespace {

const QString MODO_RAPIDO = QStringLiteral("rapido");
const QString MODO_AVANCADO = QStringLiteral("avancado");

void verificar_identificacao(const RegistroEnsaio& e, QStringList& ausentes) {
  const std::pair<const QString*, const char*> campos[] = {
      {&e.numero_amostra, "número da amostra"},
      {&e.cliente, "cliente"},
      {&e.obra, "obra"},
      {&e.lote_traco, "lote"},
      {&e.data_moldagem, "data de moldagem/fabricação"},
      {&e.data_ensaio, "data do ensaio"},
      {&e.operador, "operador"},
  };
  // Text made of blanks counts as missing. The labels hold accented letters and need fromUtf8,
  // unlike the plain ASCII keys of the paver check.
  for (const auto& [valor, rotulo] : campos)
    if (valor->trimmed().isEmpty()) ausentes << QString::fromUtf8(rotulo);
}

void verificar_paver(const std::optional<DadosPaver>& dados, QStringList& ausentes) {
  // A test without a paver record is checked as a default-constructed one, so it takes the same
  // path as a stored record. For the numbers below only presence counts: a stored 0 is not
  // reported.
  const DadosPaver p = dados.value_or(DadosPaver{});
  if (!p.dados_avancados_completos) ausentes << QStringLiteral("paver: opções avançadas");
  // The record names the mean width and thickness "media"; the report's list names them "medio".
  const std::pair<bool, const char*> campos[] = {
      {!p.modelo.trimmed().isEmpty(), "modelo"},
      {!p.codigo_classe.trimmed().isEmpty(), "codigo_classe"},
      {p.comprimento_medio_mm.has_value(), "comprimento_medio_mm"},
      {p.largura_media_mm.has_value(), "largura_medio_mm"},
      {p.espessura_media_mm.has_value(), "espessura_medio_mm"},
      {p.massa_medida_g.has_value(), "massa_medida_g"},
      {p.area_carregamento_mm2.has_value(), "area_carregamento_mm2"},
  };
  for (const auto& [presente, campo] : campos)
    if (!presente) ausentes << QStringLiteral("paver: ") + QString::fromLatin1(campo);
}

}  // namespace

ClassificacaoDocumento avaliar_completude(const RegistroEnsaio& ensaio,
                                          const DadosEspecificos& especificos, bool controle_taxa) {
  const QString modo = ensaio.modo_ensaio.trimmed().toLower();
  if (modo == MODO_RAPIDO)
    return {false,
            {QStringLiteral("ensaio registrado no modo rápido para controle interno")},
            QString(""),
            TITULO_RELATORIO,
            PREFIXO_RELATORIO,
            MODO_RAPIDO};

  ClassificacaoDocumento c{false, {}, QString(""), {}, {}, {}};
  verificar_identificacao(ensaio, c.ausentes);
  // One entry covers both cases: no mean rate stored, or a rate that was not controlled.
  if (!ensaio.taxa_media_mpa_s || !controle_taxa)
    c.ausentes << QStringLiteral("registro da taxa de carregamento");

  switch (familia_do_tipo(ensaio.tipo_amostra.trimmed())) {
    case FamiliaTipo::Bloco: {
      const auto r = blocos::dados_tecnicos_completos(especificos.bloco.value_or(DadosBloco{}));
      for (const auto& campo : r.ausentes) c.ausentes << QStringLiteral("bloco: ") + campo;
      c.referencia_norma = blocos::REFERENCIA_NORMA;
      break;
    }
    case FamiliaTipo::Cilindro: {
      const auto r = corpos_prova::dados_tecnicos_completos(especificos.cp.value_or(DadosCp{}));
      for (const auto& campo : r.ausentes) c.ausentes << QStringLiteral("CP: ") + campo;
      // A record marked invalid with every key present is still no ground for a technical report.
      if (!r.completo && r.ausentes.isEmpty()) c.ausentes << QStringLiteral("CP: valido");
      c.referencia_norma = corpos_prova::REFERENCIA_NORMA;
      break;
    }
    case FamiliaTipo::Paver:
      verificar_paver(especificos.paver, c.ausentes);
      c.referencia_norma = QString::fromUtf8(
          pavers::REFERENCIA_NORMA.data(), static_cast<qsizetype>(pavers::REFERENCIA_NORMA.size()));
      break;
    // No normative item is added here, so the list can end empty with no standard named; the title
    // below tests the reference for that reason.
    case FamiliaTipo::Nenhuma:
      break;
  }

  c.completo = c.ausentes.isEmpty();
  const bool avancado = modo == MODO_AVANCADO;
  if (c.completo && !c.referencia_norma.isEmpty())
    c.titulo = (avancado ? QStringLiteral("LAUDO TÉCNICO DE ENSAIO — CONFORME ")
                         : QStringLiteral("RELATÓRIO TÉCNICO DE ENSAIO — CONFORME ")) +
               c.referencia_norma;
  else
    c.titulo = TITULO_RELATORIO;
  // A complete test whose mode is not advanced, such as one saved without a mode, gets
  // "Relatorio_Tecnico"; "Laudo_Tecnico" needs both completeness and advanced mode.
  c.prefixo_arquivo = !c.completo ? PREFIXO_RELATORIO
                      : avancado  ? PREFIXO_LAUDO_TECNICO
                                  : PREFIXO_RELATORIO_TECNICO;
  c.modo_ensaio = modo.isEmpty() ? MODO_LEGADO : modo;
  return c;
}

}  // namespace korva::documentos_ensaio
