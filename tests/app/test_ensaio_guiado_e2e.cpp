// The main window (offscreen) against the simulated indicator: loading-rate guidance over a whole
// test on an electric press, and the automatic start from a press that begins loaded.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <cstdio>
#include <functional>

#include "app/janela_principal.h"
#include "app/janela_simulada.h"
#include "app/preencher_formulario.h"
#include "base/arquivo_json.h"
#include "base/caminhos.h"
#include "press/hardware_n1500.h"
#include "reports/laudo_individual.h"
#include "run/dialogo_resultado_salvo.h"
#include "run/tela_ensaio.h"
#include "screens/tela_agenda.h"
#include "screens/tela_historico.h"
#include "screens/tela_inicio.h"
#include "storage/agenda_amostras.h"
#include "storage/banco.h"
#include "storage/gerenciamento_historico.h"
#include "support/captura.h"
#include "support/dialogos_teste.h"
#include "support/pty_par.h"
#include "widgets/botao_arredondado.h"

namespace korva {
namespace {

using teste::esperar;

class EnsaioGuiado : public teste::JanelaSimulada {
 protected:
  void SetUp() override {
    JanelaSimulada::SetUp();
    // An electric press: its family sets the rate window and the guidance's patience.
    ASSERT_TRUE(gravar_json_atomico(caminhos::PASTA_DADOS() + "/perfil_equipamento.json",
                                    Json{{"modelo", "TRL 100t"}, {"numero_serie", "E2E-1"}}));
  }

  void ligar_inicio_automatico(bool ligado) {
    ASSERT_TRUE(gravar_json_atomico(caminhos::PASTA_DADOS() + "/automacao_ensaio.json",
                                    Json{{"inicio_automatico_ativo", ligado}}));
  }

  void abrir_janela_online() {
    abrir_janela();
    ASSERT_TRUE(esperar(
        [&] { return janela_->tela_inicio()->topbar()->status()->text().endsWith("ONLINE"); },
        5000));
    EXPECT_EQ(janela_->tela_inicio()->topbar()->status()->text(),
              "●  TRL 100t · Série E2E-1 · ONLINE");
  }
};

TEST_F(EnsaioGuiado, RampaConstanteFicaNaFaixaDoInicioAoRompimento) {
  ligar_inicio_automatico(false);
  teste::Processo sim(teste::caminho_simulador(),
                      {"--porta", par_.lado_b(), "--perfil", "prensa", "--tipo", "CP 10x20",
                       "--taxa", "0.45", "--pico", "6", "--repouso-inicial", "2"});
  ASSERT_TRUE(sim.esperar_saida("pronto", 5000));
  abrir_janela_online();
  preparar("CP 10x20");
  auto* tela = janela_->tela_ensaio();
  tela->botao_iniciar()->click();
  ASSERT_EQ(tela->label_status()->text(), "ENSAIO EM ANDAMENTO · N1500 ONLINE");
  EXPECT_EQ(tela->label_faixa()->text().isEmpty(), false);

  // Half-way the operator is told to keep the pace.
  ASSERT_TRUE(esperar(
      [&] { return janela_->controlador_ensaio().execucao().estado().carga_maxima_tf > 3.0; },
      20000));
  EXPECT_EQ(tela->label_orientacao()->text(), "✓ MANTENHA O RITMO");
  teste::capturar(janela_.get(), "ensaio_guiado", {QSize(1366, 728), QSize(700, 500)});

  ASSERT_TRUE(
      esperar([&] { return tela->label_status()->text() == "ROMPIMENTO REGISTRADO"; }, 40000))
      << qPrintable(tela->label_status()->text()) << "\n"
      << sim.saida().constData();
  const auto& taxa = janela_->controlador_ensaio().execucao().estado().taxa;
  std::printf("taxa média %.3f MPa/s, %.1f %% do tempo na faixa\n", taxa.taxa_media_mpa_s,
              taxa.percentual_tempo_faixa);
  EXPECT_NEAR(taxa.taxa_media_mpa_s, 0.45, 0.03);
  EXPECT_GE(taxa.percentual_tempo_faixa, 97.0);
  EXPECT_TRUE(dialogos_.isEmpty()) << qPrintable(dialogos_.join("\n---\n"));
}

TEST_F(EnsaioGuiado, InicioAutomaticoEsperaAPrensaDescarregar) {
  ligar_inicio_automatico(true);
  // Loaded at 3 tf when the test is prepared; the first loading is not a test of ours. After it
  // the press rests unloaded, then loads again.
  teste::Processo sim(
      teste::caminho_simulador(),
      {"--porta", par_.lado_b(), "--perfil", "prensa", "--tipo", "CP 10x20", "--carga-inicial", "3",
       "--repouso-inicial", "4", "--taxa", "3", "--pico", "6", "--repetir", "--pausa", "4"});
  ASSERT_TRUE(sim.esperar_saida("pronto", 5000));
  abrir_janela_online();
  preparar("CP 10x20");
  auto* tela = janela_->tela_ensaio();
  EXPECT_EQ(tela->label_status()->text(), "AGUARDANDO ATIVIDADE NA PRENSA");
  EXPECT_TRUE(tela->check_inicio_automatico()->isChecked());

  // While the press carries the leftover load nothing starts.
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 3000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(janela_->controlador_ensaio().execucao().estado().ensaio_ativo);
  }

  ASSERT_TRUE(esperar(
      [&] { return janela_->controlador_ensaio().execucao().estado().ensaio_ativo; }, 30000))
      << qPrintable(tela->label_status_auto()->text()) << "\n"
      << sim.saida().constData();
  EXPECT_EQ(tela->label_resultado()->text(),
            "Iniciado automaticamente após confirmação de carga · aquisição real ativa");
  EXPECT_EQ(tela->label_status_auto()->text(), "AUTO · ENSAIO INICIADO");
  // It started on the fresh loading: the leftover one had already broken and unloaded.
  EXPECT_TRUE(sim.saida().contains("ruptura")) << sim.saida().constData();

  ASSERT_TRUE(
      esperar([&] { return tela->label_status()->text() == "ROMPIMENTO REGISTRADO"; }, 30000));
  EXPECT_GT(janela_->controlador_ensaio().execucao().estado().carga_maxima_tf, 5.5);
  EXPECT_TRUE(tela->botao_salvar()->isEnabled());
}

// A quick test saved through the real window: the file holds it with its curve, a second press
// is refused, the result dialog's Return prepares the next sample, and the group button counts
// the tests of one group that are not archived.
TEST_F(EnsaioGuiado, SalvarGravaOEnsaioEPreparaOProximo) {
  ligar_inicio_automatico(false);
  // The press loads, breaks, rests and loads again for as long as the test needs.
  teste::Processo sim(
      teste::caminho_simulador(),
      {"--porta", par_.lado_b(), "--perfil", "prensa", "--tipo", "CP 10x20", "--taxa", "4",
       "--pico", "6", "--repouso-inicial", "1", "--repetir", "--pausa", "1"});
  ASSERT_TRUE(sim.esperar_saida("pronto", 5000));
  abrir_janela_online();
  auto* tela = janela_->tela_ensaio();
  auto& execucao = janela_->controlador_ensaio().execucao();
  const auto romper = [&] {
    tela->botao_iniciar()->click();
    ASSERT_TRUE(
        esperar([&] { return tela->label_status()->text() == "ROMPIMENTO REGISTRADO"; }, 40000))
        << qPrintable(tela->label_status()->text()) << "\n"
        << sim.saida().constData();
  };
  std::vector<ConfigDialogoResultado> resultados;
  bool responder_com_return = false;
  definir_apresentador_resultado([&](QWidget* pai, const ConfigDialogoResultado& c) {
    resultados.push_back(c);
    if (!responder_com_return) return EscolhaResultado{};
    DialogoResultadoSalvo d(pai, c);
    d.show();
    QTest::keyClick(&d, Qt::Key_Return);
    return d.escolha();
  });
  struct Restaurar {
    ~Restaurar() { teste::instalar_dialogos_de_teste(); }
  } restaurar;
  const QString banco_arquivo = caminhos::PASTA_DADOS() + "/kdx_ensaios.db";
  const auto sqlite = [&](const QString& sql) {
    QProcess p;
    p.start("sqlite3", {banco_arquivo, sql});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  };
  const long long antes = sqlite("SELECT COUNT(*) FROM ensaios").toLongLong();

  preparar("CP 10x20");
  romper();
  if (HasFatalFailure()) return;
  tela->botao_salvar()->click();
  ASSERT_EQ(resultados.size(), 1u);
  const long long id = *execucao.estado().id_ensaio_salvo;
  EXPECT_EQ(id, antes + 1);
  const QString resumo = resultados[0].resumo;
  EXPECT_TRUE(resumo.contains(QStringLiteral("ID do ensaio: %1\n").arg(id))) << qPrintable(resumo);
  const QString pontos =
      sqlite(QStringLiteral("SELECT COUNT(*) FROM pontos_ensaio WHERE ensaio_id = %1").arg(id));
  EXPECT_GT(pontos.toInt(), 10);
  EXPECT_TRUE(resumo.contains("Pontos da curva salvos: " + pontos + "\n")) << qPrintable(resumo);
  EXPECT_TRUE(resumo.contains("Documento: Relatório De Ensaio\n"));
  EXPECT_TRUE(resumo.contains("Rastreabilidade da prensa: vinculada"));
  EXPECT_EQ(sqlite(QStringLiteral("SELECT tipo_amostra || '|' || numero_amostra || '|' || origem "
                                  "FROM ensaios WHERE id = %1")
                       .arg(id)),
            "CP 10x20|1|LOCAL");
  EXPECT_EQ(
      sqlite(QStringLiteral("SELECT numero_serie FROM equipamento_ensaio WHERE ensaio_id = %1")
                 .arg(id)),
      "E2E-1");
  EXPECT_FALSE(tela->botao_salvar()->isEnabled());
  EXPECT_FALSE(tela->botao_relatorio_grupo()->isEnabled());
  EXPECT_EQ(tela->label_resultado()->text(),
            QStringLiteral("Ensaio salvo com sucesso - ID %1").arg(id));

  // The save wrote the individual report; the test screen's button issues it again under the same
  // number and hands it to the viewer.
  QStringList abertos;
  bool visualizador = true;
  laudo::definir_abridor_pdf([&](const QString& caminho) {
    abertos << caminho;
    return visualizador;
  });
  struct RestaurarAbridor {
    ~RestaurarAbridor() { laudo::definir_abridor_pdf({}); }
  } restaurar_abridor;
  const QDir laudos(caminhos::PASTA_DADOS() + "/laudos");
  const QStringList pdfs = laudos.entryList({"REL_*_Relatorio_1.pdf"}, QDir::Files);
  ASSERT_EQ(pdfs.size(), 1) << qPrintable(laudos.entryList().join(", "));
  tela->botao_relatorio_individual()->click();
  ASSERT_EQ(abertos.size(), 1);
  EXPECT_EQ(QFileInfo(abertos[0]).fileName(), pdfs[0]);
  // On a computer with nothing that shows PDFs the operator is told where the report is.
  {
    visualizador = false;
    teste::RoteiroDialogos roteiro;
    tela->botao_relatorio_individual()->click();
    visualizador = true;
    ASSERT_EQ(roteiro.pedidos().size(), 1u);
    EXPECT_EQ(roteiro.pedidos()[0].titulo, "Laudo gravado");
    EXPECT_TRUE(roteiro.pedidos()[0].texto.contains(
        "Pasta: " + QDir::toNativeSeparators(laudos.absolutePath()) + "\nArquivo: " + pdfs[0]))
        << roteiro.pedidos()[0].texto.toStdString();
    abertos.removeLast();
  }

  // A second press (the button is grey, but the keyboard or a late click may still reach it).
  {
    teste::RoteiroDialogos roteiro;
    janela_->controlador_ensaio().salvar();
    ASSERT_EQ(roteiro.pedidos().size(), 1u);
    EXPECT_EQ(roteiro.pedidos()[0].texto, "Este ensaio já foi salvo.");
  }

  // The same group again, answered with Return: the form comes back with the next number.
  tela->botao_novo()->click();
  janela_->tela_novo_ensaio()->campo_numero()->setText("2");
  janela_->tela_novo_ensaio()->botao_continuar()->click();
  ASSERT_EQ(janela_->tela_atual(), tela);
  romper();
  if (HasFatalFailure()) return;
  responder_com_return = true;
  tela->botao_salvar()->click();
  ASSERT_EQ(resultados.size(), 2u);
  EXPECT_EQ(tela->botao_relatorio_grupo()->text(), "RELATÓRIO DO GRUPO (2)");
  EXPECT_TRUE(tela->botao_relatorio_grupo()->isEnabled());
  EXPECT_TRUE(resultados[1].permitir_grupo);
  EXPECT_EQ(janela_->tela_atual(), janela_->tela_novo_ensaio());
  EXPECT_EQ(janela_->tela_novo_ensaio()->campo_numero()->text(), "3");
  tela->botao_relatorio_grupo()->click();
  ASSERT_EQ(abertos.size(), 2);
  EXPECT_TRUE(QFileInfo(abertos[1]).fileName().contains("_Relatorio_Conjunto_"))
      << qPrintable(abertos[1]);
  EXPECT_TRUE(QFileInfo::exists(abertos[1]));

  // An archived member no longer counts.
  gerenciamento_historico::arquivar_ensaio(id);
  janela_->tela_novo_ensaio()->botao_continuar()->click();
  ASSERT_EQ(janela_->tela_atual(), tela);
  romper();
  if (HasFatalFailure()) return;
  responder_com_return = false;
  tela->botao_salvar()->click();
  EXPECT_EQ(tela->botao_relatorio_grupo()->text(), "RELATÓRIO DO GRUPO (2)");
  EXPECT_TRUE(dialogos_.isEmpty()) << qPrintable(dialogos_.join("\n---\n"));
}

// A sample scheduled for today is prepared from the schedule screen, runs to rupture, is saved,
// and comes back "REALIZADO" with its test id; the result dialog offers the other sample due
// today, and the history lists the new test.
TEST_F(EnsaioGuiado, AmostraDaAgendaViraEnsaioRealizado) {
  ligar_inicio_automatico(false);
  teste::Processo sim(
      teste::caminho_simulador(),
      {"--porta", par_.lado_b(), "--perfil", "prensa", "--tipo", "CP 10x20", "--taxa", "4",
       "--pico", "6", "--repouso-inicial", "1", "--repetir", "--pausa", "1"});
  ASSERT_TRUE(sim.esperar_saida("pronto", 5000));
  abrir_janela_online();
  const QString hoje = QDate::currentDate().toString("dd/MM/yyyy");
  agenda_amostras::EntradaAmostra entrada;
  entrada.tipo_amostra = "CP 10x20";
  entrada.numero_amostra = "AG-7";
  entrada.cliente = "Construtora Agenda";
  entrada.obra = "Obra Agenda";
  entrada.lote_traco = "L-AG";
  entrada.data_moldagem = QDate::currentDate().addDays(-28).toString("dd/MM/yyyy");
  entrada.data_prevista = hoje;
  entrada.resistencia_especificada = "30";
  const long long amostra = agenda_amostras::salvar_amostra(entrada);
  entrada.numero_amostra = "AG-8";
  const long long outra = agenda_amostras::salvar_amostra(entrada);

  std::vector<ConfigDialogoResultado> resultados;
  definir_apresentador_resultado([&](QWidget*, const ConfigDialogoResultado& c) {
    resultados.push_back(c);
    return EscolhaResultado{};
  });
  struct Restaurar {
    ~Restaurar() { teste::instalar_dialogos_de_teste(); }
  } restaurar;

  janela_->abrir_agenda_amostras();
  ASSERT_EQ(janela_->tela_atual(), janela_->tela_agenda());
  ASSERT_TRUE(janela_->tela_agenda()->selecionar(amostra));
  janela_->tela_agenda()->botao_preparar()->click();
  auto* form = janela_->tela_novo_ensaio();
  ASSERT_EQ(janela_->tela_atual(), form);
  EXPECT_EQ(form->campo_numero()->text(), "AG-7");
  EXPECT_EQ(form->amostra_programada_id_ativa(), amostra);
  form->botao_modo_rapido()->click();
  form->botao_continuar()->click();
  auto* tela = janela_->tela_ensaio();
  ASSERT_EQ(janela_->tela_atual(), tela);
  tela->botao_iniciar()->click();
  ASSERT_TRUE(
      esperar([&] { return tela->label_status()->text() == "ROMPIMENTO REGISTRADO"; }, 40000))
      << qPrintable(tela->label_status()->text()) << "\n"
      << sim.saida().constData();
  tela->botao_salvar()->click();
  ASSERT_EQ(resultados.size(), 1u);
  const long long id = *janela_->controlador_ensaio().execucao().estado().id_ensaio_salvo;
  EXPECT_TRUE(resultados[0].resumo.contains("Agenda de amostras: marcada como REALIZADA"))
      << qPrintable(resultados[0].resumo);

  const auto feita = agenda_amostras::buscar_amostra(amostra);
  ASSERT_TRUE(feita);
  EXPECT_EQ(feita->status, "REALIZADO");
  EXPECT_EQ(feita->ensaio_id, id);
  // Choosing the mode after the preparation kept the sample's strength.
  const auto salvo = banco::buscar_ensaio(id);
  ASSERT_TRUE(salvo);
  EXPECT_EQ(salvo->resistencia_especificada, 30.0);
  // The dialog's list: the other sample of today, not the one just done.
  ASSERT_TRUE(resultados[0].listar_amostras);
  const auto lista = resultados[0].listar_amostras();
  ASSERT_TRUE(lista);
  const auto executaveis = filtrar_amostras_executaveis(*lista);
  ASSERT_EQ(executaveis.size(), 1u);
  EXPECT_EQ(executaveis[0].id, outra);
  EXPECT_EQ(executaveis[0].status_exibicao, "HOJE");

  janela_->abrir_historico();
  ASSERT_EQ(janela_->tela_atual(), janela_->tela_historico());
  janela_->tela_historico()->esperar_carga();
  const int linha = janela_->tela_historico()->modelo()->linha_do_id(id);
  ASSERT_GE(linha, 0);
  EXPECT_EQ(janela_->tela_historico()->modelo()->texto(linha, COLUNA_AMOSTRA), "AG-7");
  EXPECT_TRUE(dialogos_.isEmpty()) << qPrintable(dialogos_.join("\n---\n"));
}

}  // namespace
}  // namespace korva
