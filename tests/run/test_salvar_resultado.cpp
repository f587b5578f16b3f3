// "SALVAR" on a real test database in a temporary folder: the refusals, the record a run is saved
// as, the summary, the buttons, the group count and what happens when a step after the write
// fails. Dialogs are answered by script; nothing modal opens.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>

#include "base/arquivo_json.h"
#include "base/caminhos.h"
#include "run/controlador_ensaio.h"
#include "run/dialogo_resultado_salvo.h"
#include "run/salvar_resultado.h"
#include "storage/banco.h"
#include "storage/controle_cp_banco.h"
#include "storage/gerenciamento_historico.h"
#include "storage/rastreabilidade_equipamento.h"
#include "support/dialogos_teste.h"
#include "support/ensaio_manual.h"

namespace korva {
namespace {

// The run fed by hand (EnsaioManual); the result dialog answered by script.
class SalvarResultado : public teste::EnsaioManual {
 protected:
  // The presenter reads escolha_ when the dialog is shown, not when SetUp runs, so a test can set
  // its answer just before the save. The settings it receives stay in configs_, which lets a test
  // check the dialog's contents or, when the list is empty, that no result dialog came up.
  void SetUp() override {
    EnsaioManual::SetUp();
    definir_apresentador_resultado([this](QWidget*, const ConfigDialogoResultado& c) {
      configs_.push_back(c);
      return escolha_;
    });
    ganchos_.escrever_linha = [this](const QString& l) { linhas_ << l; };
    ganchos_.preparar_semelhante = [this](const DadosEnsaio& m) { semelhantes_.push_back(m); };
  }
  // The presenter set in SetUp captures this fixture, so calling it after the fixture is gone
  // would use a dead object. The test dialogs are therefore installed again before the base class
  // tears down.
  void TearDown() override {
    teste::instalar_dialogos_de_teste();
    EnsaioManual::TearDown();
  }

  Sessao sessao_;  // capacity in use: 100 tf
  GanchosSalvar ganchos_;
  EscolhaResultado escolha_;
  std::vector<ConfigDialogoResultado> configs_;
  std::vector<DadosEnsaio> semelhantes_;
  QStringList linhas_;
};

// Both cases go through one controller, so each preparar opens a test of its own before it builds
// the state to be refused. A refusal means one message, an empty id, no row in ensaios and no
// result dialog.
TEST_F(SalvarResultado, RecusasNaoGravamNada) {
  auto c = novo_controlador();
  struct Caso {
    const char* nome;
    std::function<void(ControladorEnsaio&)> preparar;
    QString titulo, texto;
  } casos[] = {
      {"sem carga",
       [&](ControladorEnsaio& x) {
         x.abrir_ensaio(dados("CP 10x20"), "1");
         // The snapshot is put online and dated with the fake clock before the start, because a
         // run does not start while the instrument is offline.
         snap_.online = true;
         snap_.sample_time = agora_;
         x.iniciar_ensaio();
         // The only reading is 0 tf, so finishing by hand leaves a run without a peak load, and
         // that is what the save refuses.
         leitura(x, 0.0);
         x.finalizar_ensaio();
       },
       "Salvar ensaio", "Nenhum resultado válido foi registrado."},
      {"invalidado",
       [&](ControladorEnsaio& x) {
         x.abrir_ensaio(dados("CP 10x20"), "1");
         snap_.online = true;
         snap_.sample_time = agora_;
         x.iniciar_ensaio();
         // With 5 tf already read, the refusal cannot come from a missing load; the invalidated
         // state alone has to cause it, with its own title and text.
         leitura(x, 5.0);
         x.execucao().invalidar_ensaio_por_comunicacao("Sem comunicação.");
       },
       "Ensaio inválido",
       "Este ensaio não pode ser salvo porque a comunicação com o N1500 foi interrompida durante "
       "a aquisição.\n\nInicie um novo ensaio após restabelecer a comunicação."},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    caso.preparar(*c);
    // Created after preparar, so the single expected request belongs to the save and not to the
    // steps that set the case up.
    teste::RoteiroDialogos roteiro;
    const ResultadoSalvar r = salvar_resultado_ensaio(*c, sessao_, ganchos_);
    EXPECT_FALSE(r.id);
    ASSERT_EQ(roteiro.pedidos().size(), 1u);
    EXPECT_EQ(roteiro.pedidos()[0].titulo, caso.titulo);
    EXPECT_EQ(roteiro.pedidos()[0].texto, caso.texto);
    EXPECT_FALSE(c->execucao().vista().salvar_habilitado);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM ensaios"), 0);
    EXPECT_TRUE(configs_.empty());
  }
}

TEST_F(SalvarResultado, SalvaResumeEUmSegundoSalvarERecusado) {
  auto c = novo_controlador();
  romper(*c, dados("CP 10x20"));
  // This answer makes the save pass the test's data to preparar_semelhante, which is checked
  // through semelhantes_ further down.
  escolha_.tipo = "semelhante";
  teste::RoteiroDialogos roteiro;
  const ResultadoSalvar r = salvar_resultado_ensaio(*c, sessao_, ganchos_);
  ASSERT_EQ(r.id, 1) << roteiro.titulos().join(" | ").toStdString();
  EXPECT_TRUE(roteiro.pedidos().empty()) << roteiro.titulos().join(" | ").toStdString();

  const EstadoEnsaio& e = c->execucao().estado();
  const long long pontos = static_cast<long long>(e.historico_tempo.size());
  EXPECT_EQ(banco::contar_pontos_ensaio(1), pontos);
  // The expected text takes its rates from the run's own state, so this checks wording and
  // rounding (two decimals for the mean rate, one for the percentage), not how the rates are
  // calculated. Each chained arg fills the lowest marker left; the percent sign after %2 is
  // literal.
  EXPECT_EQ(r.resumo,
            QStringLiteral("Resultado salvo com sucesso!\n\nID do ensaio: 1\n\nPrensa: 100 tf\n"
                           "Taxa média: %1 MPa/s\nTempo dentro da faixa: %2%\n"
                           "Documento: Relatório De Ensaio\nPontos da curva salvos: %3\n"
                           "Rastreabilidade da prensa: não vinculada")
                .arg(QString::number(e.taxa.taxa_media_mpa_s, 'f', 2))
                .arg(QString::number(e.taxa.percentual_tempo_faixa, 'f', 1))
                .arg(pontos));
  const std::optional<RegistroEnsaio> salvo = banco::buscar_ensaio(1);
  ASSERT_TRUE(salvo);
  EXPECT_EQ(salvo->tipo_amostra, "CP 10x20");
  EXPECT_EQ(salvo->modo_ensaio, "rapido");
  EXPECT_EQ(salvo->numero_amostra, "1");
  EXPECT_EQ(salvo->data_ensaio, "15/12/2026");
  // The optional is dereferenced without a check of its own, so the record must hold a load; 20 tf
  // is the peak that romper gave the run.
  EXPECT_DOUBLE_EQ(*salvo->carga_max_tf, 20.0);
  // The stored area is rounded: a diameter of 10 cm gives 78.54 cm², or 0.7854 dm², and the record
  // holds 0.785.
  EXPECT_DOUBLE_EQ(*salvo->area_dm2, 0.785);
  EXPECT_EQ(salvo->status, "ROMPIMENTO REGISTRADO");
  EXPECT_EQ(salvo->origem, "LOCAL");
  EXPECT_EQ(contar("SELECT ativo FROM ensaio_controle_taxa WHERE ensaio_id = 1"), 1);
  // No equipment profile was written for this test, so no snapshot row exists, which agrees with
  // "não vinculada" in the summary.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM equipamento_ensaio"), 0);

  // The screen and the dialog.
  const VistaEnsaio& v = c->execucao().vista();
  EXPECT_FALSE(v.salvar_habilitado);
  EXPECT_TRUE(v.relatorios_habilitados);
  // The group holds only this test, and a group report needs at least two, so both the button here
  // and permitir_grupo in the dialog stay off.
  EXPECT_FALSE(v.relatorio_grupo_habilitado);
  EXPECT_EQ(v.legenda_relatorio_individual, "RELATÓRIO DE ENSAIO");
  EXPECT_EQ(v.legenda_relatorio_grupo, "RELATÓRIO DO GRUPO");
  EXPECT_EQ(v.linha_resultado, "Ensaio salvo com sucesso - ID 1");
  ASSERT_EQ(configs_.size(), 1u);
  EXPECT_FALSE(configs_[0].permitir_grupo);
  EXPECT_EQ(configs_[0].titulo_individual, "GERAR RELATÓRIO INDIVIDUAL");
  ASSERT_EQ(semelhantes_.size(), 1u);  // Return: the similar test's model
  EXPECT_EQ(semelhantes_[0].numero, "1");

  // A second press.
  const ResultadoSalvar outra = salvar_resultado_ensaio(*c, sessao_, ganchos_);
  // The script from the first save is still in place and had recorded nothing, so the one request
  // counted next can only be this refusal.
  EXPECT_FALSE(outra.id);
  ASSERT_EQ(roteiro.pedidos().size(), 1u);
  EXPECT_EQ(roteiro.pedidos()[0].texto, "Este ensaio já foi salvo.");
  EXPECT_EQ(contar("SELECT COUNT(*) FROM ensaios"), 1);
}

TEST_F(SalvarResultado, GrupoContaOsEnsaiosAtivosDoMesmoGrupo) {
  auto c = novo_controlador();
  struct Passo {
    DadosEnsaio d;
    int grupo;  // tests in the group after this save
  };
  DadosEnsaio outro_cliente = dados("CP 10x20", "9");
  outro_cliente.cliente = "construtora x";  // case counts
  DadosEnsaio outro_modo = dados("CP 10x20", "8");
  outro_modo.modo_ensaio = "avancado";
  // The steps build on each other in one database. The second and third differ from the first in
  // client or mode and stand alone; the fourth matches the first again, so its group counts 2
  // although four tests are stored.
  const std::vector<Passo> passos = {{dados("CP 10x20", "1"), 1},
                                     {outro_cliente, 1},
                                     {outro_modo, 1},
                                     {dados("CP 10x20", "2"), 2}};
  for (const Passo& p : passos) {
    SCOPED_TRACE(p.d.numero.toStdString());
    romper(*c, p.d);
    // Emptied before each save so that index 0 is the dialog of the current step.
    configs_.clear();
    ASSERT_TRUE(salvar_resultado_ensaio(*c, sessao_, ganchos_).id);
    ASSERT_EQ(configs_.size(), 1u);
    const bool grupo = p.grupo > 1;
    EXPECT_EQ(configs_[0].permitir_grupo, grupo);
    EXPECT_EQ(c->execucao().vista().relatorio_grupo_habilitado, grupo);
    if (grupo) {
      EXPECT_EQ(c->execucao().vista().legenda_relatorio_grupo, "RELATÓRIO DO GRUPO (2)");
      EXPECT_EQ(configs_[0].titulo_grupo, "GERAR RELATÓRIO DO GRUPO (2)");
      EXPECT_TRUE(configs_[0].resumo.endsWith(
          "\n\nForam encontrados 2 ensaios compatíveis para laudo conjunto."));
    }
  }
  // An archived member no longer counts.
  gerenciamento_historico::arquivar_ensaio(1);
  // Tests 1, 2 and 3 share the group, but number 1, stored with id 1, is now archived. The count
  // is therefore 2, where counting archived rows would give 3.
  romper(*c, dados("CP 10x20", "3"));
  configs_.clear();
  ASSERT_TRUE(salvar_resultado_ensaio(*c, sessao_, ganchos_).id);
  EXPECT_EQ(c->execucao().vista().legenda_relatorio_grupo, "RELATÓRIO DO GRUPO (2)");
}

TEST_F(SalvarResultado, CilindroAvancadoCompletoComControleEstatistico) {
  // An equipment profile with model and serial: the snapshot is linked.
  ASSERT_TRUE(gravar_json_atomico(caminhos::PASTA_DADOS() + "/perfil_equipamento.json",
                                  Json{{"modelo", "TRL 100t"}, {"numero_serie", "S-1"}}));
  auto c = novo_controlador();
  DadosEnsaio d = dados("CP 10x20");
  d.modo_ensaio = "avancado";
  d.controle_estatistico = true;
  d.exemplar = "EX-1";
  d.tipo_amostragem = "Parcial";
  d.condicao_preparo = "B";
  DadosCp cp;
  // The figures agree with each other: a diameter of 100 mm gives π·100²/4 = 7853.98 mm², and a
  // height of 200 mm over 100 mm gives the ratio 2.0 set below.
  cp.area_mm2 = 7853.98;
  cp.fator_correcao_hd = 1.0;
  cp.diametro_1_mm = 100.0;
  cp.diametro_2_mm = 100.0;
  cp.diametro_medio_mm = 100.0;
  cp.altura_medida_mm = 200.0;
  cp.diametro_calculo_mm = 100.0;
  cp.altura_calculo_mm = 200.0;
  cp.relacao_hd = 2.0;
  cp.origem_dimensoes = "medida";
  cp.medidas_informadas = true;
  cp.preparacao_extremidades = "Retificação";
  cp.classe_maquina = "1";
  cp.tipo_ruptura = "A";
  cp.exemplar = "EX-1";
  cp.referencia_norma = "ABNT NBR 5739:2018";
  cp.dados_avancados_completos = true;
  d.cp = cp;

  // Two specimens of one exemplar are taken; a third is refused before anything is written.
  for (const char* numero : {"1", "2", "3"}) {
    SCOPED_TRACE(numero);
    d.numero = numero;
    romper(*c, d);
    configs_.clear();
    teste::RoteiroDialogos roteiro;
    const ResultadoSalvar r = salvar_resultado_ensaio(*c, sessao_, ganchos_);
    if (QString(numero) == "3") {
      EXPECT_FALSE(r.id);
      ASSERT_EQ(roteiro.pedidos().size(), 1u);
      EXPECT_EQ(roteiro.pedidos()[0].titulo, "Exemplar do concreto");
      EXPECT_EQ(roteiro.pedidos()[0].texto,
                "O exemplar EX-1 já possui 2 corpos de prova registrados neste grupo (1, 2).");
      // Unlike an invalid run, this result is still good, so the button stays on and the operator
      // can save it once the exemplar is corrected.
      EXPECT_TRUE(c->execucao().vista().salvar_habilitado);
      continue;
    }
    ASSERT_TRUE(r.id) << roteiro.titulos().join(" | ").toStdString();
    EXPECT_TRUE(roteiro.pedidos().empty()) << roteiro.titulos().join(" | ").toStdString();
    EXPECT_EQ(controle_cp::buscar_exemplar(*r.id), "EX-1");
    EXPECT_TRUE(
        r.resumo.contains("Documento: Laudo Técnico De Ensaio — Conforme Abnt Nbr "
                          "5739:2018\n"))
        << r.resumo.toStdString();
    EXPECT_TRUE(r.resumo.contains("\nRastreabilidade da prensa: vinculada"));
    EXPECT_EQ(c->execucao().vista().legenda_relatorio_individual, "LAUDO TÉCNICO");
    EXPECT_EQ(configs_[0].titulo_individual, "GERAR LAUDO TÉCNICO INDIVIDUAL");
    // The group captions are checked on the second save only, since the first has no partner yet.
    if (QString(numero) == "2") {
      EXPECT_EQ(c->execucao().vista().legenda_relatorio_grupo, "LAUDO TÉCNICO DO GRUPO (2)");
      EXPECT_EQ(configs_[0].titulo_grupo, "GERAR LAUDO DO GRUPO (2)");
    }
  }
  // Two snapshots for two tests: the refused third specimen left no row in either table.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM equipamento_ensaio"), 2);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM ensaios"), 2);
}

// A step after the write fails: the test stays stored, "Erro ao salvar" says so, and a second
// press cannot store it again.
TEST_F(SalvarResultado, FalhaDepoisDaGravacaoNaoDeixaSalvarDuasVezes) {
  // The failure is arranged before the save, and it strikes the rate control record, which is
  // written after the test's own row.
  fazer_falhar_controle_taxa();
  auto c = novo_controlador();
  romper(*c, dados("CP 10x20"));
  teste::RoteiroDialogos roteiro;
  const ResultadoSalvar r = salvar_resultado_ensaio(*c, sessao_, ganchos_);
  // The id is filled although concluido is false. A caller must look at both: the id says the test
  // is stored, concluido whether the remaining steps went through.
  EXPECT_EQ(r.id, 1);
  EXPECT_FALSE(r.concluido);
  ASSERT_EQ(roteiro.pedidos().size(), 1u);
  EXPECT_EQ(roteiro.pedidos()[0].titulo, "Erro ao salvar");
  // Only the fixed beginning is compared, because the rest is the error's own text.
  EXPECT_TRUE(roteiro.pedidos()[0].texto.startsWith("Não foi possível salvar o ensaio.\n\nErro: "));
  EXPECT_FALSE(c->execucao().vista().salvar_habilitado);

  salvar_resultado_ensaio(*c, sessao_, ganchos_);
  ASSERT_EQ(roteiro.pedidos().size(), 2u);
  EXPECT_EQ(roteiro.pedidos()[1].texto, "Este ensaio já foi salvo.");
  EXPECT_EQ(contar("SELECT COUNT(*) FROM ensaios"), 1);
}

}  // namespace
}  // namespace korva
