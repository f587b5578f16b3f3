// The schedule's cloud sync in the real window: opening the schedule syncs it silently and lists
// what came, the "SINCRONIZAR CLOUD" button reached from the keyboard shows the run under way
// and its outcome, and the periodic task never starts a run while a test is under way.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <cstring>

#include "app/janela_simulada.h"
#include "app/ligacoes.h"
#include "app/sincronizacao_agenda.h"
#include "base/paleta.h"
#include "cloud/apoio_cloud.h"
#include "cloud/cloud_sync.h"
#include "screens/tela_agenda.h"
#include "screens/tela_inicio.h"
#include "storage/agenda_amostras.h"
#include "support/captura.h"
#include "support/nuvem_falsa.h"
#include "widgets/botao_arredondado.h"

namespace korva {
namespace {

using teste::esperar;
using teste::TransporteRoteiro;

// Puts the cloud sync into the simulated window and watches its screens. SetUp prepares the
// database, the scripted transport and the service but opens no window; abrir() does that and
// wires the sync, so a test can replace cloud_ beforehand. From there requests go to transporte_,
// whose log tells how many runs took place, and results are read from the widgets.
class SincronizacaoJanela : public teste::JanelaSimulada {
 protected:
  void SetUp() override {
    JanelaSimulada::SetUp();
    // A database of its own in a fresh folder, so the row counts depend only on what the sync
    // brings.
    banco::definir_caminho_banco(pasta_.filePath("kdx_ensaios.db"));
    // Due in ten days (the "Pendentes" filter lists it), its time in UTC.
    prevista_ = QDate::currentDate().addDays(10);
    // Noon in UTC falls on the same calendar day in local times from UTC-12 to just short of
    // UTC+12, so the date shown can be compared with prevista_.
    const std::string prevista =
        prevista_.toString(QStringLiteral("yyyy-MM-dd")).toStdString() + "T12:00:00Z";
    // The code and the customer name carry markup, so a label that interpreted rich text would be
    // noticed.
    Json amostras = Json::array();
    for (int i = 0; i < 3; ++i)
      amostras.push_back({{"id", "s-" + std::to_string(i)},
                          {"sample_code", "Portal <b>" + std::to_string(i) + "</b>"},
                          {"molded_at", "2026-02-10"},
                          {"rupture_date", prevista},
                          {"sample_type", "bloco"},
                          {"subtype", "14 x 19 x 39"},
                          {"customer_name", "Construtora <i>Sul</i>"},
                          {"status", "scheduled"}});
    // The records are captured by value because the handler is called long after SetUp has
    // returned. Requests for anything but samples get a batch with no tests and no profiles.
    transporte_.definir([amostras](const http::Pedido& p) {
      if (p.url.find("/api/v1/samples") != std::string::npos)
        return TransporteRoteiro::responder(200, Json{{"samples", amostras}}.dump());
      return TransporteRoteiro::responder(200, R"({"tests":[],"next_cursor":"c1"})");
    });
    Json c = Json::object();
    c["enabled"] = true;
    c["lab_id"] = "lab-1";
    c["installation_id"] = "inst_teste";
    c["api_base_url"] = "https://nuvem.teste";
    ASSERT_TRUE(gravar_json_atomico(pasta_.filePath("korva_cloud.json"), c));
    KorvaCloudService::Dependencias d;
    d.pasta_dados = pasta_.path();
    d.transporte = &transporte_;
    d.cofre = &cofre_;
    d.installation_id = [] { return std::string("inst_teste"); };
    d.ambiente = [](const char* nome) {
      return std::strcmp(nome, VARIAVEL_TOKEN) == 0 ? QStringLiteral("tok-1") : QString();
    };
    cloud_ = std::make_unique<KorvaCloudService>("1.2.3", d);
  }
  void TearDown() override {
    // The window is destroyed while the test's database is still the current one; only then is the
    // path changed.
    JanelaSimulada::TearDown();
    janela_.reset();
    banco::definir_caminho_banco({});
  }

  void abrir() {
    abrir_janela();
    // Wired after the window exists, since the sync is attached to it. The fixture keeps only a
    // plain pointer and never deletes it.
    sinc_ = ligar_sincronizacao_agenda(*janela_, *cloud_);
  }

  // Each run asks for the samples once in these tests, so this number stands for the number of
  // runs.
  int pedidos_de_amostras() const {
    int n = 0;
    for (const auto& p : transporte_.pedidos())
      n += p.url.find("/api/v1/samples") != std::string::npos;
    return n;
  }

  QDate prevista_;
  QTemporaryDir pasta_;
  TransporteRoteiro transporte_;
  teste::CofreMemoria cofre_;
  std::unique_ptr<KorvaCloudService> cloud_;
  SincronizacaoAgenda* sinc_ = nullptr;
};

TEST_F(SincronizacaoJanela, AbrirAAgendaSincronizaEOBotaoMostraACorrida) {
  abrir();
  // Nothing else starts the run: opening the schedule is enough.
  janela_->abrir_agenda_amostras();
  TelaAgenda* agenda = janela_->tela_agenda();
  ASSERT_TRUE(esperar([&] { return agenda->modelo()->rowCount() == 3; }, 10000))
      << agenda->label_agenda_cloud()->text().toStdString();
  EXPECT_TRUE(agenda->label_agenda_cloud()->text().startsWith("Cloud atualizado "));
  EXPECT_TRUE(agenda->label_agenda_cloud()->text().endsWith(
      " · 3 nova(s) · 0 atualizada(s) · 0 ensaio(s)"));
  EXPECT_EQ(agenda->label_agenda_cloud()->textFormat(), Qt::PlainText);
  const auto itens = agenda_amostras::listar_amostras();
  // The portal sends the type "bloco" and the subtype "14 x 19 x 39"; the schedule stores the pair
  // under the local name.
  EXPECT_EQ(itens[0].tipo_amostra, "Bloco 14");
  EXPECT_EQ(itens[0].data_prevista, prevista_.toString(QStringLiteral("dd/MM/yyyy")));
  teste::capturar(janela_.get(), "agenda_cloud_sincronizada");

  // Opening it again within the minute asks nothing more.
  janela_->abrir_inicio();
  janela_->abrir_agenda_amostras();
  // Gives a run that opening the screen might have left queued the chance to start before the
  // count.
  QCoreApplication::processEvents();
  EXPECT_EQ(pedidos_de_amostras(), 1);

  // The button, from the keyboard: under way, then back.
  BotaoArredondado* botao = agenda->botao_sincronizar();
  botao->setFocus();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
  // sendEvent delivers at once and the event loop does not turn before the checks below, so they
  // see the run still under way.
  QApplication::sendEvent(botao, &press);
  QApplication::sendEvent(botao, &release);
  EXPECT_EQ(botao->text(), "SINCRONIZANDO...");
  EXPECT_FALSE(botao->isEnabled());
  EXPECT_EQ(agenda->label_agenda_cloud()->text(), "Sincronizando amostras do Cloud...");
  teste::capturar(janela_.get(), "agenda_cloud_sincronizando", {QSize(640, 440)});
  ASSERT_TRUE(esperar([&] { return botao->isEnabled(); }, 10000));
  EXPECT_EQ(botao->text(), "SINCRONIZAR CLOUD");
  // The second run came within the minute, so the button does not obey the interval that held back
  // the reopening above.
  EXPECT_EQ(pedidos_de_amostras(), 2);
  EXPECT_TRUE(dialogos_.isEmpty());
}

TEST_F(SincronizacaoJanela, OInicioSegueASincronizacaoContraANuvemFalsa) {
  // The same with the real HTTPS client against the fake cloud peer.
  teste::NuvemFalsa::Conta conta;
  conta.token = "tok-1";
  teste::NuvemFalsa nuvem(teste::NuvemFalsa::Certificado::Valido, conta);
  ASSERT_TRUE(nuvem.ok());
  teste::VariavelAmbiente ca(http::VARIAVEL_CA, teste::certificados_teste().ca);
  const std::string prevista =
      prevista_.toString(QStringLiteral("yyyy-MM-dd")).toStdString() + "T12:00:00Z";
  // Two records, where the scripted transport offers three, so a "2" on the home screen can only
  // come from the peer.
  Json amostras = Json::array();
  for (int i = 0; i < 2; ++i)
    amostras.push_back({{"id", "p-" + std::to_string(i)},
                        {"sample_code", "Peer " + std::to_string(i)},
                        {"molded_at", "2026-02-10"},
                        {"rupture_date", prevista},
                        {"sample_type", "CP 10x20"},
                        {"customer_name", "Construtora Norte"},
                        {"status", "scheduled"}});
  nuvem.escrever_estado("amostras.json", amostras);
  Json c = Json::object();
  c["enabled"] = true;
  c["lab_id"] = "lab-1";
  c["installation_id"] = "inst_teste";
  c["api_base_url"] = nuvem.url_base().toStdString();
  // Replaces the configuration written by SetUp in the same folder, and has to precede the new
  // service for the peer's address to be used.
  ASSERT_TRUE(gravar_json_atomico(pasta_.filePath("korva_cloud.json"), c));
  KorvaCloudService::Dependencias d;
  d.pasta_dados = pasta_.path();
  d.cofre = &cofre_;
  d.installation_id = [] { return std::string("inst_teste"); };
  d.ambiente = [](const char* nome) {
    return std::strcmp(nome, VARIAVEL_TOKEN) == 0 ? QStringLiteral("tok-1") : QString();
  };
  // Swapped before abrir(), which hands *cloud_ to the sync; doing it afterwards would leave the
  // sync tied to a destroyed service.
  cloud_ = std::make_unique<KorvaCloudService>("1.2.3", d);
  ASSERT_TRUE(cloud_->autenticado());

  abrir();
  janela_->abrir_inicio();
  TelaInicio* inicio = janela_->tela_inicio();
  // Silent and without the interval, so the run starts whatever happened before it.
  sinc_->sincronizar_agenda_cloud(true, false);
  ASSERT_TRUE(esperar([&] { return inicio->valor_pendentes()->text() == "2"; }, 15000))
      << inicio->valor_pendentes()->text().toStdString();
  EXPECT_TRUE(inicio->linhas_amostras()[0].titulo->text().contains("Peer "));
}

TEST_F(SincronizacaoJanela, OInicioMostraAsAmostrasQueASincronizacaoTrouxe) {
  // The home shown while a sync completes: its counters and next samples follow what came in.
  abrir();
  janela_->abrir_inicio();
  TelaInicio* inicio = janela_->tela_inicio();
  // Started with the home already on screen, so the new numbers must reach a visible page without
  // its being opened again.
  sinc_->sincronizar_agenda_cloud(true, false);
  ASSERT_TRUE(esperar([&] { return inicio->valor_pendentes()->text() == "3"; }, 10000))
      << inicio->valor_pendentes()->text().toStdString();
  QLabel* titulo = inicio->linhas_amostras()[0].titulo;
  // The tag must appear as typed, which goes with the plain text format checked next.
  EXPECT_TRUE(titulo->text().contains("Portal <b>")) << titulo->text().toStdString();
  EXPECT_EQ(titulo->textFormat(), Qt::PlainText);
}

TEST_F(SincronizacaoJanela, TarefaPeriodicaNaoSincronizaDuranteUmEnsaio) {
  abrir();
  // Looked up by its name, so renaming the task breaks this test at the null check below.
  TarefaPeriodica* tarefa = nullptr;
  for (TarefaPeriodica* t : janela_->tarefas())
    if (t->nome() == QString::fromUtf8("sincronização da agenda")) tarefa = t;
  ASSERT_NE(tarefa, nullptr);
  // The first run is due 15 s after the start and the next ones every 2 minutes.
  EXPECT_EQ(tarefa->primeira_ms(), 15000);
  EXPECT_EQ(tarefa->periodo_ms(), 120000);

  // The simulated press answers on the other end of the port pair; the test may start only once
  // the window sees the hardware online.
  teste::Processo sim(teste::caminho_simulador(),
                      {"--porta", par_.lado_b(), "--perfil", "prensa", "--tipo", "CP 10x20",
                       "--taxa", "2", "--pico", "6", "--repouso-inicial", "30"});
  ASSERT_TRUE(sim.esperar_saida("pronto", 5000));
  ASSERT_TRUE(esperar([&] { return janela_->snapshot_hardware_n1500().online; }, 10000));
  preparar("CP 10x20");
  janela_->controlador_ensaio().iniciar_ensaio();
  // Without a test really under way, the absence of a sync below would prove nothing.
  ASSERT_TRUE(janela_->ensaio_em_curso());
  // Runs the task's body directly instead of waiting 15 s for its first turn.
  tarefa->executar_agora();
  QCoreApplication::processEvents();
  EXPECT_FALSE(sinc_->em_andamento());
  // The schedule was never opened here, so the count starts at zero and a single request would
  // betray a run.
  EXPECT_EQ(pedidos_de_amostras(), 0);
}

}  // namespace
}  // namespace korva
