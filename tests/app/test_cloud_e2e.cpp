// A test run through the real window against the simulated indicator, with the cloud service
// signed in to the fake cloud peer: what the peer receives of the run, the save and its PDF, each
// payload checked by the peer's schemas; and the same run with the peer down.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <set>

#include "app/janela_simulada.h"
#include "app/ligacoes.h"
#include "base/caminhos.h"
#include "cloud/cliente_http.h"
#include "cloud/cloud_sync.h"
#include "run/dialogo_resultado_salvo.h"
#include "run/tela_ensaio.h"
#include "screens/tela_inicio.h"
#include "storage/banco.h"
#include "support/captura.h"
#include "support/dialogos_teste.h"
#include "support/nuvem_falsa.h"
#include "support/pty_par.h"
#include "widgets/botao_arredondado.h"

namespace korva {
namespace {

using teste::esperar;

// The peer's account and the service's environment both get this value, so the service holds a
// session without any sign-in request.
constexpr const char* TOKEN = "tok-e2e";

// Runs the real window, the simulated indicator and the cloud service in one process. A test must
// set the environment variables and start the simulator before abrir_janela_com_cloud(), and only
// then call ensaio_salvo(), which fills the id_cloud_ that conferir_resultado() compares with.
class CloudContraSimulador : public teste::JanelaSimulada {
 protected:
  void SetUp() override {
    // The base goes first: it points the data folder at its temporary directory, and every path
    // below is built from that folder.
    JanelaSimulada::SetUp();
    ASSERT_TRUE(teste::certificados_teste().ok);
    // conferir_resultado() expects this serial back in the equipment part of the result.
    ASSERT_TRUE(gravar_json_atomico(caminhos::PASTA_DADOS() + "/perfil_equipamento.json",
                                    Json{{"modelo", "TRL 100t"}, {"numero_serie", "E2E-1"}}));
    // With the automatic start off, the run begins at the click in ensaio_salvo() and nowhere
    // else.
    ASSERT_TRUE(gravar_json_atomico(caminhos::PASTA_DADOS() + "/automacao_ensaio.json",
                                    Json{{"inicio_automatico_ativo", false}}));
    // Each test starts with an empty outbox and a session in the settings; the token comes from
    // the environment.
    QFile::remove(caminhos::PASTA_DADOS() + "/korva_cloud_queue.db");
    // The data folder is static and outlives each test, so the settings and queue of the test
    // before would otherwise still be here.
    QFile::remove(caminhos::PASTA_DADOS() + "/korva_cloud.json");
    {
      // The inner scope ends this service before its settings file is read and rewritten below.
      KorvaCloudService inicial("1.2.3");  // writes the installation identifier
    }
    // The file just written is edited, not replaced, so the installation identifier stays in it;
    // if nothing could be read, the edit starts from an empty object.
    Json c =
        ler_objeto_json(caminhos::PASTA_DADOS() + "/korva_cloud.json").value_or(Json::object());
    c["enabled"] = true;
    c["lab_id"] = "lab-1";
    ASSERT_TRUE(gravar_json_atomico(caminhos::PASTA_DADOS() + "/korva_cloud.json", c));
    // Stands in for the dialog shown after a save: it keeps the summary and answers at once with a
    // default choice, so the click on save returns without an operator.
    definir_apresentador_resultado([this](QWidget*, const ConfigDialogoResultado& c) {
      resumos_ << c.resumo;
      return EscolhaResultado{};
    });
  }

  void TearDown() override {
    // The window goes before the service it was wired to. Left to the destructors the order would
    // be the reverse, since cloud_ belongs to the derived class and is destroyed before the base's
    // janela_.
    if (janela_) janela_->close();
    janela_.reset();
    cloud_.reset();
    teste::instalar_dialogos_de_teste();
  }

  teste::NuvemFalsa::Conta conta() const {
    teste::NuvemFalsa::Conta c;
    c.token = TOKEN;
    return c;
  }

  // As the program starts: the service after the window, wired, then both started.
  void abrir_janela_com_cloud() {
    // Used in place of the base's abrir_janela(), because the service has to be wired in between
    // building the window and starting it.
    janela_ = std::make_unique<JanelaPrincipal>(std::make_unique<N1500HardwareService>());
    janela_->tela_ensaio()->definir_apresentador_erro(
        [this](const QString& titulo, const QString& texto) {
          dialogos_ << titulo + "\n" + texto;
        });
    cloud_ = std::make_unique<KorvaCloudService>("1.2.3");
    // Checked before anything is started: the settings file and the environment alone must already
    // make a session.
    ASSERT_TRUE(cloud_->autenticado());
    ligar_cloud(*janela_, *cloud_);
    janela_->iniciar();
    cloud_->iniciar();
    // The run must not begin before the link with the indicator is up. "OFFLINE" does not pass for
    // it, as its last six letters are "FFLINE".
    ASSERT_TRUE(esperar(
        [&] { return janela_->tela_inicio()->topbar()->status()->text().endsWith("ONLINE"); },
        5000));
  }

  // One quick test run to its rupture and saved; the saved test's id.
  long long ensaio_salvo(teste::Processo& sim) {
    janela_->abrir_novo_ensaio();
    teste::continuar_ensaio_rapido(janela_->tela_novo_ensaio(), "CP 10x20");
    auto* tela = janela_->tela_ensaio();
    tela->botao_iniciar()->click();
    // EXPECT instead of ASSERT, because GoogleTest's ASSERT macros cannot be used in a function
    // that returns a value. On failure the simulator's output is printed beside the status.
    EXPECT_TRUE(
        esperar([&] { return tela->label_status()->text() == "ROMPIMENTO REGISTRADO"; }, 40000))
        << qPrintable(tela->label_status()->text()) << "\n"
        << sim.saida().constData();
    // This is the run's identifier in the cloud, compared later with the test_id of the events and
    // live states; the number returned below is the local database's.
    id_cloud_ = janela_->controlador_ensaio().execucao().estado().id_ensaio_cloud.value_or("");
    tela->botao_salvar()->click();
    const auto id = janela_->controlador_ensaio().execucao().estado().id_ensaio_salvo;
    EXPECT_TRUE(id.has_value());
    // Zero stands for "not saved"; callers stop on it with ASSERT_GT(id, 0).
    return id.value_or(0);
  }

  // The individual report the save just wrote (the newest in "laudos"; its name carries the
  // sample number, and earlier tests of this process left theirs).
  QByteArray laudo() const {
    // The "1" ending the name pattern is the default sample number typed by escolher_ensaio().
    // QDir::Time sorts the newest first, so index 0 is the latest report; an empty array means
    // there was none or it did not open.
    const QDir laudos(caminhos::PASTA_DADOS() + "/laudos");
    const QStringList pdfs =
        laudos.entryList({QStringLiteral("REL_*_Relatorio_1.pdf")}, QDir::Files, QDir::Time);
    if (pdfs.isEmpty()) return {};
    QFile f(laudos.filePath(pdfs[0]));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // Reduces the events to their types in order of arrival, so one comparison catches a missing, an
  // extra or a misplaced event.
  static std::vector<std::string> tipos(const std::vector<nlohmann::json>& eventos) {
    std::vector<std::string> r;
    for (const auto& e : eventos) r.push_back(e["event_type"]);
    return r;
  }

  // The result as the peer received it agrees with the saved test, its curve and its PDF.
  void conferir_resultado(const nlohmann::json& resultado, long long id) {
    const nlohmann::json& p = resultado["payload"];
    EXPECT_EQ(p["test_id"], id_cloud_.toStdString());
    EXPECT_EQ(p["local_test_id"], id);
    EXPECT_EQ(p["equipment"]["numero_serie"], "E2E-1");
    // The saved points are the reference. The curve sent may be thinned, but it keeps both ends
    // and the peak: 1000 saved points may arrive as 400 or fewer, with the same first and last
    // times and the same highest strength.
    const std::vector<PontoCurva> salvos = banco::buscar_pontos_ensaio(id);
    const nlohmann::json& curva = p["curve"];
    ASSERT_FALSE(salvos.empty());
    ASSERT_LE(curva.size(), 400u);
    ASSERT_LE(curva.size(), salvos.size());
    const auto mpa = [](const PontoCurva& x) { return *x.resistencia_mpa; };
    EXPECT_DOUBLE_EQ(curva.front()["tempo_s"].get<double>(), *salvos.front().tempo_s);
    EXPECT_DOUBLE_EQ(curva.back()["tempo_s"].get<double>(), *salvos.back().tempo_s);
    EXPECT_DOUBLE_EQ(curva.back()["resistencia_mpa"].get<double>(), mpa(salvos.back()));
    // Both curves are searched from end to end, since the last point of a run need not be its
    // highest.
    double pico_salvo = 0.0, pico_enviado = 0.0;
    for (const auto& x : salvos) pico_salvo = std::max(pico_salvo, mpa(x));
    for (const auto& x : curva)
      pico_enviado = std::max(pico_enviado, x["resistencia_mpa"].get<double>());
    EXPECT_DOUBLE_EQ(pico_enviado, pico_salvo);
    const QByteArray pdf = laudo();
    ASSERT_FALSE(pdf.isEmpty());
    ASSERT_TRUE(p["report_pdf_base64"].is_string());
    // The decoded attachment must equal the file on disk byte for byte.
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(p["report_pdf_base64"])), pdf);
  }

  std::unique_ptr<KorvaCloudService> cloud_;
  QString id_cloud_;
  QStringList resumos_;
};

TEST_F(CloudContraSimulador, OEnsaioChegaANuvemComoAconteceu) {
  teste::NuvemFalsa nuvem(teste::NuvemFalsa::Certificado::Valido, conta());
  ASSERT_TRUE(nuvem.ok());
  teste::VariavelAmbiente ca(http::VARIAVEL_CA, teste::certificados_teste().ca);
  teste::VariavelAmbiente url(VARIAVEL_URL, nuvem.url_base());
  teste::VariavelAmbiente token(VARIAVEL_TOKEN, TOKEN);
  // The simulator takes side B of the serial pair, as the link settings name side A. Its specimen
  // type is the one ensaio_salvo() picks in the form.
  teste::Processo sim(teste::caminho_simulador(),
                      {"--porta", par_.lado_b(), "--perfil", "prensa", "--tipo", "CP 10x20",
                       "--taxa", "2", "--pico", "6", "--repouso-inicial", "1"});
  ASSERT_TRUE(sim.esperar_saida("pronto", 5000));
  abrir_janela_com_cloud();
  const long long id = ensaio_salvo(sim);
  ASSERT_GT(id, 0);

  // Two things are awaited because events and live states are separate records at the peer: having
  // three events does not prove that the board is back at idle. The test is >= 3 so that an extra
  // event gets through to the exact comparison below.
  ASSERT_TRUE(esperar(
      [&] {
        const auto v = nuvem.ao_vivo();
        return nuvem.eventos().size() >= 3 && !v.empty() && v.back()["payload"]["status"] == "idle";
      },
      15000))
      << nuvem.eventos().size();
  const auto eventos = nuvem.eventos();
  EXPECT_EQ(tipos(eventos),
            (std::vector<std::string>{"test.started", "test.rupture_detected", "test.finished"}));
  for (const auto& e : eventos) {
    EXPECT_FALSE(e["duplicado"].get<bool>());
    EXPECT_EQ(e["payload"]["test_id"], id_cloud_.toStdString());
    EXPECT_EQ(e["payload"]["lab_id"], "lab-1");
  }
  // The logo's path belongs to this computer; the peer's schema refuses it too, as the last test
  // shows.
  EXPECT_FALSE(eventos[0]["payload"]["company"].contains("logo_path"));
  conferir_resultado(eventos.back(), id);

  // The board followed the run in its order and came back to rest after the save.
  const std::map<std::string, int> ordem{{"running", 0},
                                         {"rupture_detected", 1},
                                         {"capturing_drop", 2},
                                         {"rupture_recorded", 3},
                                         {"idle", 4}};
  const auto ao_vivo = nuvem.ao_vivo();
  ASSERT_GE(ao_vivo.size(), 3u);
  EXPECT_EQ(ao_vivo.front()["payload"]["status"], "running");
  // The rank may repeat or skip but not fall: running, running, rupture_recorded, idle gives 0, 0,
  // 3, 4 and passes, while a running after an idle fails.
  int anterior = 0, durante = 0;
  for (const auto& v : ao_vivo) {
    const nlohmann::json& p = v["payload"];
    const std::string status = p["status"];
    // Stops at an unknown status, for which ordem.at() would throw.
    ASSERT_TRUE(ordem.count(status)) << status;
    EXPECT_GE(ordem.at(status), anterior) << status;
    anterior = ordem.at(status);
    EXPECT_EQ(v["lab_id"], "lab-1");
    // The resting state is not held to the checks that tie a state to the run.
    if (status == "idle") continue;
    ++durante;
    EXPECT_EQ(p["test_id"], id_cloud_.toStdString());
    EXPECT_TRUE(p["equipment_online"].get<bool>());
    EXPECT_LE(p["curve_tail"].size(), 80u);
  }
  EXPECT_GE(durante, 2);
  const auto falhas = nuvem.falhas_esquema();
  EXPECT_TRUE(falhas.empty()) << (falhas.empty() ? "" : falhas[0].dump());

  // The home screen says the cloud is connected.
  auto* inicio = janela_->tela_inicio();
  EXPECT_TRUE(esperar([&] { return inicio->label_status_cloud()->text() == "CONECTADO"; }, 4000))
      << inicio->label_status_cloud()->text().toStdString();
  EXPECT_EQ(inicio->botao_cloud()->text(), "KORVA CLOUD · CONECTADO");
  janela_->abrir_inicio();
  ASSERT_EQ(janela_->tela_atual(), inicio);
  teste::capturar(janela_.get(), "inicio_cloud_conectado");
  EXPECT_TRUE(dialogos_.isEmpty()) << qPrintable(dialogos_.join("\n---\n"));
}

TEST_F(CloudContraSimulador, ComANuvemForaTudoEsperaNaFilaEChegaUmaVezEmOrdem) {
  teste::VariavelAmbiente ca(http::VARIAVEL_CA, teste::certificados_teste().ca);
  teste::VariavelAmbiente token(VARIAVEL_TOKEN, TOKEN);
  // A port where nobody answers: the peer is started to learn a free one, then stopped.
  QString fora;
  {
    teste::NuvemFalsa nuvem(teste::NuvemFalsa::Certificado::Valido, conta());
    ASSERT_TRUE(nuvem.ok());
    fora = nuvem.url_base();
  }
  teste::VariavelAmbiente url(VARIAVEL_URL, fora);
  teste::Processo sim(teste::caminho_simulador(),
                      {"--porta", par_.lado_b(), "--perfil", "prensa", "--tipo", "CP 10x20",
                       "--taxa", "2", "--pico", "6", "--repouso-inicial", "1"});
  ASSERT_TRUE(sim.esperar_saida("pronto", 5000));
  abrir_janela_com_cloud();
  const long long id = ensaio_salvo(sim);
  ASSERT_GT(id, 0);

  // The test and its save are as without a cloud: stored, with its PDF, and the summary says
  // nothing of the cloud.
  EXPECT_TRUE(banco::buscar_ensaio(id).has_value());
  EXPECT_FALSE(laudo().isEmpty());
  ASSERT_EQ(resumos_.size(), 1);
  EXPECT_FALSE(resumos_[0].contains("Cloud", Qt::CaseInsensitive)) << resumos_[0].toStdString();
  EXPECT_TRUE(dialogos_.isEmpty()) << qPrintable(dialogos_.join("\n---\n"));
  // Exactly the three events delivered further down; live states add nothing to the count.
  EXPECT_EQ(cloud_->snapshot_status().pending_events, 3);
  auto* inicio = janela_->tela_inicio();
  EXPECT_TRUE(esperar(
      [&] { return inicio->botao_cloud()->text() == "KORVA CLOUD · SINCRONIZANDO (3)"; }, 4000))
      << inicio->botao_cloud()->text().toStdString();
  EXPECT_EQ(inicio->label_status_cloud()->text(), "SINCRONIZANDO");
  janela_->abrir_inicio();
  teste::capturar(janela_.get(), "inicio_cloud_sincronizando");

  // The program is closed while the cloud is away; when it opens again with the cloud back,
  // after the waits the failures earned, the outbox goes out once, oldest first.
  janela_->close();
  // Both objects are gone before the second service opens the same folder, so what it sends can
  // only come from the outbox on disk.
  janela_.reset();
  cloud_.reset();
  teste::NuvemFalsa nuvem(teste::NuvemFalsa::Certificado::Valido, conta());
  ASSERT_TRUE(nuvem.ok());
  teste::VariavelAmbiente de_volta(VARIAVEL_URL, nuvem.url_base());
  // Seconds until the latest retry time in the outbox, read with the sqlite3 command-line tool.
  // The maximum is used so that every row is due. With no output the text converts to 0.
  const auto espera_s = [] {
    QProcess p;
    p.start("sqlite3", {caminhos::PASTA_DADOS() + "/korva_cloud_queue.db",
                        "SELECT max(next_attempt_at) - strftime('%s','now') FROM cloud_outbox"});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().toDouble();
  };
  const double espera = espera_s();
  // Fails at once if the wait would be two minutes or more.
  ASSERT_LT(espera, 120.0);
  // The condition is never true, so this is a plain pause with one second of margin: 12 s left
  // gives 13000 ms, and a time 5 s in the past gives 0.
  esperar([] { return false; }, int(std::max(0.0, espera + 1.0) * 1000));
  KorvaCloudService de_novo("1.2.3");
  de_novo.iniciar();
  ASSERT_TRUE(esperar([&] { return nuvem.eventos().size() >= 3; }, 20000));
  esperar([] { return false; }, 1000);  // nothing more arrives
  de_novo.parar();
  const auto eventos = nuvem.eventos();
  EXPECT_EQ(tipos(eventos),
            (std::vector<std::string>{"test.started", "test.rupture_detected", "test.finished"}));
  // A set drops repeats, so equal sizes mean that every event has its own identifier.
  std::set<std::string> ids;
  for (const auto& e : eventos) {
    EXPECT_FALSE(e["duplicado"].get<bool>());
    ids.insert(e["event_id"]);
  }
  EXPECT_EQ(ids.size(), eventos.size());
  // The guard matters because back() on an empty list is undefined.
  if (eventos.size() == 3) conferir_resultado(eventos.back(), id);
  EXPECT_EQ(de_novo.snapshot_status().pending_events, 0);
  const auto falhas = nuvem.falhas_esquema();
  EXPECT_TRUE(falhas.empty()) << (falhas.empty() ? "" : falhas[0].dump());
}

// The peer's schemas are a check of their own: payloads that break them are recorded, one line
// each, with what failed.
TEST(EsquemasDaNuvemFalsa, RegistramOQueNaoCabe) {
  ASSERT_TRUE(teste::certificados_teste().ok);
  teste::NuvemFalsa::Conta conta;
  conta.token = TOKEN;
  teste::NuvemFalsa nuvem(teste::NuvemFalsa::Certificado::Valido, conta);
  ASSERT_TRUE(nuvem.ok());
  teste::VariavelAmbiente ca(http::VARIAVEL_CA, teste::certificados_teste().ca);
  // This test uses no fixture: folder, identifier, address and token are handed to the service
  // directly, and only the certificate authority comes from the process environment.
  QTemporaryDir pasta;
  Json c = Json::object();
  c["enabled"] = true;
  c["lab_id"] = "lab-1";
  c["installation_id"] = "inst_teste";
  ASSERT_TRUE(gravar_json_atomico(pasta.filePath("korva_cloud.json"), c));
  KorvaCloudService::Dependencias d;
  d.pasta_dados = pasta.path();
  d.installation_id = [] { return std::string("inst_teste"); };
  const QString url = nuvem.url_base();
  // Names are compared by content, through std::string. Any other variable reads as empty, so the
  // machine's own environment does not reach the service through here.
  d.ambiente = [url](const char* nome) {
    if (std::string(nome) == VARIAVEL_URL) return url;
    if (std::string(nome) == VARIAVEL_TOKEN) return QString(TOKEN);
    return QString();
  };
  KorvaCloudService cloud("1.2.3", d);
  const Json comum{{"lab_id", "lab-1"}, {"installation_id", "inst_teste"}, {"app_version", "1"}};
  const auto envelope = [&](const char* tipo, Json payload) {
    // The common fields are merged into every payload, so a case breaks the schema by its own
    // content and not for lack of an identifier.
    payload.update(comum);
    return Json{{"event_id", std::string("evt_") + tipo},
                {"event_type", tipo},
                {"occurred_at", "2026-12-15T10:00:00Z"},
                {"payload", payload}};
  };
  // 401 points, one more than the 400 that conferir_resultado() allows in a curve.
  Json curva = Json::array();
  for (int i = 0; i < 401; ++i) curva.push_back({{"tempo_s", i}, {"resistencia_mpa", 1.0}});
  struct Caso {
    const char* metodo;
    const char* rota;
    Json corpo;
    const char* falha;  // a piece of what the peer says failed
  };
  // The order of the rows matters: row i is compared with the i-th failure the peer recorded.
  const Caso casos[] = {
      {"POST", "/api/v1/events",
       envelope("profile.company.updated", {{"company", {{"logo_path", "x"}}}}), "company"},
      {"POST", "/api/v1/events", envelope("test.finished", {{"curve", curva}}), "curve"},
      {"POST", "/api/v1/events", envelope("test.sample", Json::object()),
       "tipo de evento desconhecido"},
      {"PUT", "/api/v1/labs/lab-1/live", Json{{"status", "idle"}, {"invoice_number", ""}},
       "invoice_number"},
  };
  // The service is not started here; each request is made by a direct call, one after another in
  // table order.
  for (const Caso& caso : casos) cloud.http_json(caso.rota, caso.metodo, caso.corpo);
  // A payload that fits leaves no line.
  cloud.http_json("/api/v1/events", "POST",
                  envelope("profile.equipment.updated", {{"equipment", Json::object()}}));
  const auto falhas = nuvem.falhas_esquema();
  // One failure per row: a line recorded for the valid payload would break the count, and the
  // equal sizes keep casos[i] within the table.
  ASSERT_EQ(falhas.size(), std::size(casos));
  for (std::size_t i = 0; i < falhas.size(); ++i)
    EXPECT_NE(falhas[i]["falhas"].dump().find(casos[i].falha), std::string::npos)
        << falhas[i].dump();
}

}  // namespace
}  // namespace korva
