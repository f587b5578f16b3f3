// The cloud's adapters as the shell wires them, on a real outbox: a run's events in the order of
// the run, the saved result with its curve and PDF, a save that the cloud cannot take, and the
// profiles changed here (never those that came from the cloud) without local file paths.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cstring>

#include "app/ligacoes.h"
#include "app/publicacao_cloud.h"
#include "cloud/apoio_cloud.h"
#include "cloud/cloud_sync.h"
#include "cloud/fila_cloud.h"
#include "run/dialogo_resultado_salvo.h"
#include "run/salvar_resultado.h"
#include "run/sessao.h"
#include "storage/banco.h"
#include "support/dialogos_teste.h"
#include "support/ensaio_manual.h"

namespace korva {
namespace {

// Runs simulated tests with the cloud publisher attached and reads what lands in the outbox. A
// test calls abrir_cloud() first, because fila() and the publishers go through cloud_, which is
// null until then. The controller then drives a run, the publisher or the session wiring queues
// the events, and fila() with tipos() and payload() unpacks them for the checks.
class PublicacaoCloud : public teste::EnsaioManual {
 protected:
  void SetUp() override {
    EnsaioManual::SetUp();
    // Saving asks for a choice through this presenter; returning a default one at once keeps the
    // test from waiting on a dialog.
    definir_apresentador_resultado(
        [](QWidget*, const ConfigDialogoResultado&) { return EscolhaResultado{}; });
    ganchos_.escrever_linha = [this](const QString& l) { linhas_ << l; };
    fontes_.equipamento = [] { return Json{{"modelo", "TRL 100t"}, {"numero_serie", "S-1"}}; };
    fontes_.empresa = [] {
      // One relative and one absolute path, so the company check covers both forms of local file
      // path.
      return Json{{"nome_fantasia", "Lab"},
                  {"logo_path", "assets/logo.png"},
                  {"signature_path", "/home/lab/assinatura.png"}};
    };
    fontes_.prensa_online = [] { return true; };
  }
  void TearDown() override {
    // The service goes before the base fixture is taken down, since its data folder lies inside
    // the fixture's directory.
    cloud_.reset();
    teste::instalar_dialogos_de_teste();
    EnsaioManual::TearDown();
  }

  // A service signed in to "lab-1" (token from the environment it is given), worker not started:
  // what is queued stays in the outbox for the test to read.
  KorvaCloudService& abrir_cloud(bool fila_quebrada = false) {
    const QString pasta = dir_.filePath("cloud");
    QDir().mkpath(pasta);
    Json c = Json::object();
    c["enabled"] = true;
    c["lab_id"] = "lab-1";
    c["installation_id"] = "inst_teste";
    // The lab id reaches the service only through this file, so it has to be written before the
    // service is built.
    EXPECT_TRUE(gravar_json_atomico(pasta + "/korva_cloud.json", c));
    // A folder where the outbox's file should be: the outbox cannot be opened.
    if (fila_quebrada) QDir().mkpath(pasta + "/korva_cloud_queue.db");
    KorvaCloudService::Dependencias d;
    d.pasta_dados = pasta;
    d.transporte = &transporte_;
    d.cofre = &cofre_;
    d.installation_id = [] { return std::string("inst_teste"); };
    d.ambiente = [](const char* nome) {
      // Any other variable reads as unset, so the environment of the machine running the tests
      // cannot change the outcome.
      return std::strcmp(nome, VARIAVEL_TOKEN) == 0 ? QStringLiteral("tok-1") : QString();
    };
    // On a repeated call the new service is built before the assignment destroys the old one, so
    // both exist briefly over the same folder.
    cloud_ = std::make_unique<KorvaCloudService>("1.2.3", d);
    EXPECT_TRUE(cloud_->autenticado());
    return *cloud_;
  }

  std::vector<FilaCloud::Evento> fila() {
    // A null queue means the outbox could not be opened. It reads as an empty list here, so an
    // empty result alone does not prove that the queue works.
    FilaCloud* f = cloud_->fila();
    return f ? f->proximos("lab-1", 25) : std::vector<FilaCloud::Evento>{};
  }
  static std::vector<std::string> tipos(const std::vector<FilaCloud::Evento>& eventos) {
    std::vector<std::string> r;
    for (const auto& e : eventos) r.push_back(e.event_type);
    return r;
  }
  // The stored JSON is an envelope; the event's own data sits under its "payload" key.
  static Json payload(const FilaCloud::Evento& e) { return Json::parse(e.payload_json)["payload"]; }

  // Declared before cloud_ so that they outlive it: the service is given raw pointers to both.
  teste::TransporteRoteiro transporte_;
  teste::CofreMemoria cofre_;
  std::unique_ptr<KorvaCloudService> cloud_;
  FontesPublicacaoCloud fontes_;
  Sessao sessao_;
  GanchosSalvar ganchos_;
  QStringList linhas_;
};

TEST_F(PublicacaoCloud, EventosDoEnsaioNaOrdemDoEnsaio) {
  struct Caso {
    const char* nome;
    std::function<void(ControladorEnsaio&)> terminar;
    std::vector<std::string> eventos;
  };
  // Takes a run to three rising readings and leaves it open, so that each case below differs only
  // in how the run ends.
  const auto carregar = [this](ControladorEnsaio& c) {
    c.abrir_ensaio(dados("CP 10x20"), "1");
    snap_.sample_time = agora_;
    c.iniciar_ensaio();
    for (double f : {1.0, 2.0, 3.0}) leitura(c, f);
  };
  const Caso casos[] = {
      {"rompimento",
       [this](ControladorEnsaio& c) { romper(c, dados("CP 10x20")); },
       {"test.started", "test.rupture_detected"}},
      {"finalizado à mão",
       [&](ControladorEnsaio& c) {
         carregar(c);
         c.finalizar_ensaio();
       },
       {"test.started", "test.finished_pending_save"}},
      {"volta ao cadastro",
       [&](ControladorEnsaio& c) {
         carregar(c);
         c.voltar_novo_ensaio();
       },
       {"test.started", "test.cancelled"}},
      {"comunicação perdida",
       [&](ControladorEnsaio& c) {
         carregar(c);
         // Nothing in this test sets the snapshot back online. This is the last case of the table,
         // so no later one inherits the lost link.
         snap_.online = false;
         c.execucao().passo();
       },
       {"test.started", "test.invalidated"}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    abrir_cloud();
    // Every case opens the same outbox folder, so without this the events of the previous case
    // would come first in the list.
    cloud_->fila()->limpar();
    auto c = novo_controlador();
    c->execucao().definir_publicador(criar_publicador_cloud(*cloud_, fontes_));
    caso.terminar(*c);
    const auto eventos = fila();
    ASSERT_EQ(tipos(eventos), caso.eventos);
    const Json inicio = payload(eventos[0]);
    // The events of one test carry its cloud id; the company goes without local file paths.
    for (const auto& e : eventos) EXPECT_EQ(payload(e)["test_id"], inicio["test_id"]);
    EXPECT_TRUE(inicio["test_id"].is_string());
    // Compared as a whole object, so an extra key would fail the check as well as a leaked path.
    EXPECT_EQ(inicio["company"], Json({{"nome_fantasia", "Lab"}}));
    EXPECT_EQ(inicio["equipment"]["numero_serie"], "S-1");
    EXPECT_EQ(inicio["sample_type"], "CP 10x20");
    EXPECT_EQ(inicio["lab_id"], "lab-1");
    EXPECT_EQ(inicio["app_version"], "1.2.3");
  }
}

TEST_F(PublicacaoCloud, ResultadoSalvoVaiComACurvaEOPdf) {
  abrir_cloud();
  QFile pdf(dir_.filePath("laudo.pdf"));
  ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
  pdf.write("%PDF-1.4\n%%EOF\n");
  pdf.close();
  ServicosSalvar servicos;
  // The report hook hands back the file written above, so the test knows the exact path that the
  // event must carry in pdf_path.
  servicos.gerar_laudo_individual = [&](long long) { return pdf.fileName(); };
  ligar_efeitos_salvar(sessao_, servicos);
  ligar_resultado_cloud(sessao_, *cloud_, fontes_);
  auto c = novo_controlador();
  c->execucao().definir_publicador(criar_publicador_cloud(*cloud_, fontes_));
  romper(*c, dados("CP 10x20"));
  // Copied before the save, so the comparison below does not depend on what saving does to the
  // controller's state.
  const QString id_cloud = *c->execucao().estado().id_ensaio_cloud;

  const ResultadoSalvar r = salvar_resultado_ensaio(*c, sessao_, ganchos_);
  ASSERT_TRUE(r.concluido);
  EXPECT_TRUE(linhas_.filter("Aviso").isEmpty()) << linhas_.join("\n").toStdString();
  const auto eventos = fila();
  ASSERT_EQ(tipos(eventos),
            (std::vector<std::string>{"test.started", "test.rupture_detected", "test.finished"}));
  const FilaCloud::Evento& fim = eventos[2];
  EXPECT_EQ(fim.pdf_path, pdf.fileName().toStdString());
  const Json p = payload(fim);
  // Two identities travel together: test_id is the cloud's id, taken from the run, while
  // local_test_id and test.id are the database id returned by the save.
  EXPECT_EQ(p["test_id"], id_cloud.toStdString());
  EXPECT_EQ(p["local_test_id"], *r.id);
  EXPECT_EQ(p["test"]["id"], *r.id);
  EXPECT_EQ(p["company"], Json({{"nome_fantasia", "Lab"}}));
  // The saved curve, whole (it is short), point for point.
  const std::vector<PontoCurva> salvos = banco::buscar_pontos_ensaio(*r.id);
  // The sizes must match before the loop, which indexes both sequences with the same i.
  ASSERT_EQ(p["curve"].size(), salvos.size());
  for (std::size_t i = 0; i < salvos.size(); ++i) {
    EXPECT_DOUBLE_EQ(p["curve"][i]["tempo_s"].get<double>(), *salvos[i].tempo_s) << i;
    EXPECT_DOUBLE_EQ(p["curve"][i]["resistencia_mpa"].get<double>(), *salvos[i].resistencia_mpa)
        << i;
  }
}

TEST_F(PublicacaoCloud, SalvarSemFilaDaNuvemSalvaEAvisaUmaVez) {
  abrir_cloud(true);
  ligar_resultado_cloud(sessao_, *cloud_, fontes_);
  auto c = novo_controlador();
  // The publisher is wired too, so the run's own events also meet the missing outbox. The test
  // still expects a single warning in the lines of the save.
  c->execucao().definir_publicador(criar_publicador_cloud(*cloud_, fontes_));
  romper(*c, dados("CP 10x20"));
  const ResultadoSalvar r = salvar_resultado_ensaio(*c, sessao_, ganchos_);
  ASSERT_TRUE(r.concluido);
  // Read back from the database: the local save must stand whatever happens to the cloud.
  EXPECT_TRUE(banco::buscar_ensaio(*r.id).has_value());
  const QStringList avisos = linhas_.filter("Aviso");
  ASSERT_EQ(avisos.size(), 1) << linhas_.join("\n").toStdString();
  // Only the fixed prefix is compared; the text after the colon is left free.
  EXPECT_TRUE(
      avisos[0].startsWith("Aviso: ensaio salvo localmente; sincronizacao Cloud pendente: "))
      << avisos[0].toStdString();
}

TEST_F(PublicacaoCloud, PerfisAlteradosAquiVaoParaANuvemOsDaNuvemNao) {
  abrir_cloud();
  ligar_perfis_cloud(sessao_, *cloud_);
  const Json empresa{{"nome_fantasia", "Lab"},
                     {"logo_path", "assets/logo.png"},
                     {"signature_path", "assets/assinatura.png"}};
  // All three kinds of change are applied with the cloud as their origin. Queuing them would send
  // back to the cloud what it had just delivered.
  sessao_.aplicar_perfil_empresa(empresa, OrigemAlteracao::Nuvem);
  sessao_.aplicar_perfil_equipamento(Json{{"modelo", "M"}}, OrigemAlteracao::Nuvem);
  sessao_.aplicar_configuracao_equipamento(Json{{"casas_decimais", 2}}, OrigemAlteracao::Nuvem);
  EXPECT_TRUE(fila().empty());

  // The same values were applied just above, so what makes these calls queue events is their
  // origin and not a change of content.
  sessao_.aplicar_perfil_empresa(empresa, OrigemAlteracao::Local);
  sessao_.aplicar_perfil_equipamento(Json{{"modelo", "M"}}, OrigemAlteracao::Local);
  sessao_.aplicar_configuracao_equipamento(Json{{"casas_decimais", 2}}, OrigemAlteracao::Local);
  const auto eventos = fila();
  // The events come out in the order of the three calls, which is what lets the checks below index
  // them.
  ASSERT_EQ(tipos(eventos),
            (std::vector<std::string>{"profile.company.updated", "profile.equipment.updated",
                                      "profile.equipment_config.updated"}));
  const Json company = payload(eventos[0])["company"];
  EXPECT_EQ(company["nome_fantasia"], "Lab");
  EXPECT_FALSE(company.contains("logo_path"));
  EXPECT_FALSE(company.contains("signature_path"));
  EXPECT_EQ(payload(eventos[1])["equipment"]["modelo"], "M");
  EXPECT_EQ(payload(eventos[2])["equipment_config"]["casas_decimais"], 2);
}

}  // namespace
}  // namespace korva
