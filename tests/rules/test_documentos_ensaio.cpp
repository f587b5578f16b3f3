// The document a saved test may claim, by mode, identification, rate record and family data.
#include <gtest/gtest.h>

#include "rules/documentos_ensaio.h"

namespace korva::documentos_ensaio {
namespace {

// Fills the seven identification fields and a mean loading rate, so each case starts complete and
// its expected list names only what the case takes away.
RegistroEnsaio ensaio(const QString& tipo, const QString& modo) {
  RegistroEnsaio e;
  e.id = 1;
  e.tipo_amostra = tipo;
  e.modo_ensaio = modo;
  e.numero_amostra = "12";
  e.cliente = "Construtora X";
  e.obra = "Edifício Y";
  e.lote_traco = "L1";
  e.data_moldagem = "01/03/2026";
  e.data_ensaio = "29/03/2026";
  e.operador = "Ana";
  e.taxa_media_mpa_s = 0.45;
  return e;
}

// Leaves valido at its default. The complete cylinder case therefore also depends on that default
// counting as valid.
DadosCp cp_completo() {
  DadosCp c;
  c.diametro_1_mm = c.diametro_2_mm = c.diametro_medio_mm = 100.0;
  c.altura_medida_mm = 200.0;
  c.relacao_hd = 2.0;
  c.fator_correcao_hd = 1.0;
  c.preparacao_extremidades = "Retificação";
  c.classe_maquina = "1";
  return c;
}

// The gross area agrees with the nominal face: 390 x 140 = 54600 mm². No moisture reading is set,
// yet the complete block case expects nothing missing, while an empty block record ends its
// missing list with umidade_3_pct.
DadosBloco bloco_completo() {
  DadosBloco b;
  b.classe_uso = "A";
  b.comprimento_nominal_mm = 390.0;
  b.largura_nominal_mm = 140.0;
  b.altura_nominal_mm = 190.0;
  b.regularizacao = "Argamassa";
  b.preparo = "24 h em estufa a 40 ± 2 °C";
  b.preparo_estufa = true;
  b.comprimento_1_mm = b.comprimento_2_mm = b.comprimento_3_mm = 390.0;
  b.largura_1_mm = b.largura_2_mm = b.largura_3_mm = 140.0;
  b.altura_1_mm = b.altura_2_mm = b.altura_3_mm = 190.0;
  b.area_bruta_mm2 = 54600.0;
  return b;
}

// The loading area is that of an 85 mm round plate: π x 85² / 4 ≈ 5674.50 mm².
DadosPaver paver_completo() {
  DadosPaver p;
  p.dados_avancados_completos = true;
  p.modelo = "Retangular";
  p.codigo_classe = "P1";
  p.comprimento_medio_mm = 200.0;
  p.largura_media_mm = 100.0;  // the record's own name for the mean width and thickness
  p.espessura_media_mm = 80.0;
  p.massa_medida_g = 3600.0;
  p.area_carregamento_mm2 = 5674.5;
  return p;
}

// The spaces at both ends belong to the text, because full titles are built by plain joining:
// document name, this piece, then the standard.
const QString CONFORME = QStringLiteral(" — CONFORME ");
const QString LAUDO = QStringLiteral("LAUDO TÉCNICO DE ENSAIO");
const QString TECNICO = QStringLiteral("RELATÓRIO TÉCNICO DE ENSAIO");
const QString NBR_CP = QStringLiteral("ABNT NBR 5739:2018");
const QString NBR_BLOCO = QStringLiteral("ABNT NBR 6136-1:2026 / ABNT NBR 6136-2:2026");
const QString NBR_PAVER = QStringLiteral("ABNT NBR 9781-1:2026 / ABNT NBR 9781-2:2026");

// The title carries the conformity text and the standard only when nothing is missing. A complete
// advanced test becomes a "Laudo", a complete legacy one a "Relatório Técnico", and a gap of any
// tested kind falls back to the plain report title and file prefix.
TEST(DocumentosEnsaio, Classificacao) {
  const auto cilindro = ensaio("CP 10x20", "avancado");
  const DadosEspecificos com_cp{cp_completo(), {}, {}};
  auto sem_operador = cilindro;
  // Spaces alone count as an absent operator, so the check must trim before it tests for empty
  // text.
  sem_operador.operador = "  ";
  auto sem_taxa = cilindro;
  sem_taxa.taxa_media_mpa_s.reset();
  auto rapido = cilindro;
  // Case and outer spaces must not matter: the expected mode is "rapido". In that mode the only
  // reason given is the mode itself, and no standard is cited.
  rapido.modo_ensaio = " Rapido ";
  // An empty mode is read as "legado", which still earns a full title but under the technical
  // report name.
  auto legado_bloco = ensaio("Bloco 14", "");
  auto sem_identificacao = ensaio("CP 15x30", "AVANCADO");
  // Clears the same seven fields that ensaio() fills. The expected list for this case fixes the
  // order in which they are reported.
  sem_identificacao.numero_amostra = sem_identificacao.cliente = sem_identificacao.obra =
      sem_identificacao.lote_traco = sem_identificacao.data_moldagem =
          sem_identificacao.data_ensaio = sem_identificacao.operador = QString();
  DadosCp cp_invalido = cp_completo();
  // Every value is still present, so the only complaint must be "CP: valido".
  cp_invalido.valido = false;
  DadosPaver paver_incompleto = paver_completo();
  paver_incompleto.dados_avancados_completos = false;
  // A blank model is reported like an absent one. The missing mean width is reported under the key
  // largura_medio_mm, although the field is largura_media_mm.
  paver_incompleto.modelo = " ";
  paver_incompleto.largura_media_mm.reset();

  // The rate needs both a recorded mean and active rate control. Dropping either one gives the
  // same missing item, which is why two rows share one expectation.
  const struct {
    const char* caso;
    RegistroEnsaio e;
    DadosEspecificos esp;
    bool controle_taxa;
    QStringList ausentes;
    QString referencia, titulo, prefixo, modo;
  } casos[] = {
      {"cilindro completo",
       cilindro,
       com_cp,
       true,
       {},
       NBR_CP,
       LAUDO + CONFORME + NBR_CP,
       "Laudo_Tecnico",
       "avancado"},
      {"sem operador",
       sem_operador,
       com_cp,
       true,
       {"operador"},
       NBR_CP,
       "RELATÓRIO DE ENSAIO",
       "Relatorio",
       "avancado"},
      {"sem taxa média",
       sem_taxa,
       com_cp,
       true,
       {"registro da taxa de carregamento"},
       NBR_CP,
       "RELATÓRIO DE ENSAIO",
       "Relatorio",
       "avancado"},
      {"controle de taxa desligado",
       cilindro,
       com_cp,
       false,
       {"registro da taxa de carregamento"},
       NBR_CP,
       "RELATÓRIO DE ENSAIO",
       "Relatorio",
       "avancado"},
      {"rápido",
       rapido,
       com_cp,
       true,
       {"ensaio registrado no modo rápido para controle interno"},
       "",
       "RELATÓRIO DE ENSAIO",
       "Relatorio",
       "rapido"},
      {"legado com bloco completo",
       legado_bloco,
       {{}, bloco_completo(), {}},
       true,
       {},
       NBR_BLOCO,
       TECNICO + CONFORME + NBR_BLOCO,
       "Relatorio_Tecnico",
       "legado"},
      {"bloco sem registro",
       ensaio("Bloco 9", "avancado"),
       {},
       true,
       {"bloco: classe_uso", "bloco: comprimento_nominal_mm"},
       NBR_BLOCO,
       "RELATÓRIO DE ENSAIO",
       "Relatorio",
       "avancado"},
      {"sem identificação",
       sem_identificacao,
       com_cp,
       true,
       {"número da amostra", "cliente", "obra", "lote", "data de moldagem/fabricação",
        "data do ensaio", "operador"},
       NBR_CP,
       "RELATÓRIO DE ENSAIO",
       "Relatorio",
       "avancado"},
      {"cilindro sem registro",
       cilindro,
       {},
       true,
       {"CP: diametro_1_mm", "CP: diametro_2_mm", "CP: diametro_medio_mm", "CP: altura_medida_mm",
        "CP: relacao_hd", "CP: fator_correcao_hd", "CP: preparacao_extremidades",
        "CP: classe_maquina"},
       NBR_CP,
       "RELATÓRIO DE ENSAIO",
       "Relatorio",
       "avancado"},
      {"cilindro inválido",
       cilindro,
       {cp_invalido, {}, {}},
       true,
       {"CP: valido"},
       NBR_CP,
       "RELATÓRIO DE ENSAIO",
       "Relatorio",
       "avancado"},
      {"paver com nomes media",
       ensaio("Piso intertravado", "avancado"),
       {{}, {}, paver_completo()},
       true,
       {},
       NBR_PAVER,
       LAUDO + CONFORME + NBR_PAVER,
       "Laudo_Tecnico",
       "avancado"},
      {"paver incompleto",
       ensaio("Piso intertravado", "avancado"),
       {{}, {}, paver_incompleto},
       true,
       {"paver: opções avançadas", "paver: modelo", "paver: largura_medio_mm"},
       NBR_PAVER,
       "RELATÓRIO DE ENSAIO",
       "Relatorio",
       "avancado"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    const auto r = avaliar_completude(c.e, c.esp, c.controle_taxa);
    if (QString(c.caso) == "bloco sem registro") {
      // Every required key is missing; the first two show the prefix and the order.
      ASSERT_GE(r.ausentes.size(), 2);
      EXPECT_EQ(r.ausentes.mid(0, 2), c.ausentes);
      // Fixes the end of the order as well; the keys in between are not checked. Calling back()
      // relies on the size assertion above, since it must not run on an empty list.
      EXPECT_EQ(r.ausentes.back(), "bloco: umidade_3_pct");
    } else {
      // The joined text puts the whole received list into the failure message.
      EXPECT_EQ(r.ausentes, c.ausentes) << r.ausentes.join(" | ").toStdString();
    }
    // Complete means exactly that the missing list is empty, so the two results may never
    // disagree.
    EXPECT_EQ(r.completo, r.ausentes.isEmpty());
    EXPECT_EQ(r.referencia_norma, c.referencia);
    EXPECT_EQ(r.titulo, c.titulo);
    EXPECT_EQ(r.prefixo_arquivo, c.prefixo);
    EXPECT_EQ(r.modo_ensaio, c.modo);
  }
}

}  // namespace
}  // namespace korva::documentos_ensaio
