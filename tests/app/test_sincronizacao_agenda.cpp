// The schedule's cloud sync as the shell runs it, over a scripted cloud, a real database and a
// real session: who may start a run, the line and button it shows, a failure that confirms
// nothing, the interval after a success, a run completing while a test is under way (nothing of
// the press changes until it ends), the decimal places and calibration never taken, and another
// press's record refused.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstring>

#include "app/sincronizacao_agenda.h"
#include "base/paleta.h"
#include "cloud/apoio_cloud.h"
#include "cloud/cloud_sync.h"
#include "run/sessao.h"
#include "settings/configuracao_equipamento.h"
#include "settings/perfil_equipamento.h"
#include "storage/agenda_amostras.h"
#include "storage/banco.h"
#include "support/ensaio_manual.h"
#include "support/nuvem_falsa.h"

namespace korva {
namespace {

using teste::TransporteRoteiro;

// Builds the portal's record for sample i. Only the id and the code depend on i, so amostra(2)
// gives "s-2" and "CP-2", and two calls with the same i give equal records that a second sync can
// find unchanged.
Json amostra(int i) {
  return Json{{"id", "s-" + std::to_string(i)},
              {"sample_code", "CP-" + std::to_string(i)},
              {"molded_at", "2026-02-10"},
              {"rupture_date", "2026-03-10"},
              {"sample_type", "cp"},
              {"subtype", "10x20"},
              {"status", "scheduled"},
              {"updated_at", "2026-03-01T10:00:00Z"}};
}

// Counts a signal's emissions and waits for the next one with the event loop running.
class Contador {
 public:
  template <class Sinal>
  Contador(SincronizacaoAgenda* obj, Sinal sinal) {
    // The connection is tied to ctx_, so it ends with the counter even when the observed object
    // lives on.
    QObject::connect(obj, sinal, &ctx_, [this](auto... a) {
      ++n_;
      // The fold keeps the signal's last argument, which for concluida is the outcome. A signal
      // without arguments, such as perfis_aplicados, leaves the flag untouched.
      if constexpr (sizeof...(a) > 0) ultimo_ = (a, ...);
      loop_.quit();
    });
  }
  bool wait(int ms) {
    // Only emissions after this point count. One that arrived before the call is already in n_, so
    // a caller must not run the event loop between starting the work and waiting for it.
    const int antes = n_;
    QTimer::singleShot(ms, &loop_, &QEventLoop::quit);
    while (n_ == antes) {
      QElapsedTimer t;
      t.start();
      loop_.exec();
      if (n_ == antes && t.elapsed() >= ms - 5) return false;
    }
    return true;
  }
  int n() const { return n_; }
  bool ultimo() const { return ultimo_; }

 private:
  QObject ctx_;
  QEventLoop loop_;
  int n_ = 0;
  bool ultimo_ = false;
};

// Drives the sync object against a scripted transport and records what it would show in the
// window. The transport answers from falhar_, amostras_ and lote_ under m_, and the hooks fill
// linha_, cor_, botoes_, dialogos_ and recargas_. The sync object and, unless the test made its
// own, the service are built on the first call to sinc(), so com_token_ or a different cloud_ must
// be set before that call.
class SincronizacaoAgendaTeste : public teste::EnsaioManual {
 protected:
  void SetUp() override {
    EnsaioManual::SetUp();
    // Removed before the session reloads, so a configuration saved by an earlier test is not the
    // starting point of this one.
    QFile::remove(configuracao_equipamento::caminho_configuracao());
    sessao_.definir_controlador(novo_controlador());
    sessao_.recarregar();
    // The press configuration mixes keys that this bench takes (zero_automatico, in_kil) with keys
    // that it must keep as its own (casas_decimais, acall, acalh, responsavel). There is no
    // "equipment" here; the test about another press adds it.
    lote_ = Json{{"tests", Json::array()},
                 {"next_cursor", "c-2"},
                 {"equipment_config",
                  {{"casas_decimais", 3},
                   {"acall", 1.5},
                   {"acalh", 20.0},
                   {"responsavel", "Outro"},
                   {"zero_automatico", false},
                   {"in_kil", 120.0}}},
                 {"company", {{"nome_fantasia", "Laboratório Nuvem"}, {"logo_path", "/x.png"}}},
                 {"equipment_config_revision", 5}};
    // The answer is built at request time from the current members, so a test can change the cloud
    // between two runs. The lock is there because requests come from the sync's worker while the
    // test body changes the same members.
    transporte_.definir([this](const http::Pedido& p) {
      std::lock_guard t(m_);
      if (falhar_) return TransporteRoteiro::responder(503, R"({"error":"manutenção"})");
      if (p.url.find("/api/v1/samples") != std::string::npos)
        return TransporteRoteiro::responder(200, Json{{"samples", amostras_}}.dump());
      return TransporteRoteiro::responder(200, lote_.dump());
    });
    // Three samples, "s-0" to "s-2", are the source of the "3 nova(s)" and of the row counts
    // below.
    for (int i = 0; i < 3; ++i) amostras_.push_back(amostra(i));
  }
  void TearDown() override {
    // The sync object was built over references to the service, so it has to go first.
    sinc_.reset();
    cloud_.reset();
    EnsaioManual::TearDown();
  }

  KorvaCloudService& abrir_cloud() {
    const QString pasta = dir_.filePath("cloud");
    QDir().mkpath(pasta);
    Json c = Json::object();
    c["enabled"] = true;
    c["lab_id"] = "lab-1";
    c["installation_id"] = "inst_teste";
    // Nothing is ever sent to this host: transporte_ answers every request of this service.
    c["api_base_url"] = "https://nuvem.teste";
    EXPECT_TRUE(gravar_json_atomico(pasta + "/korva_cloud.json", c));
    KorvaCloudService::Dependencias d;
    d.pasta_dados = pasta;
    d.transporte = &transporte_;
    d.cofre = &cofre_;
    d.installation_id = [] { return std::string("inst_teste"); };
    // Looks at com_token_ each time the service asks, so clearing the flag before the service is
    // built gives a signed-out one.
    d.ambiente = [this](const char* nome) {
      if (std::strcmp(nome, VARIAVEL_TOKEN) == 0 && com_token_) return QStringLiteral("tok-1");
      return QString();
    };
    cloud_ = std::make_unique<KorvaCloudService>("1.2.3", d);
    return *cloud_;
  }

  SincronizacaoAgenda& sinc() {
    // Later calls return the same object, so its interval and pending profiles carry over from one
    // run to the next within a test.
    if (sinc_) return *sinc_;
    SincronizacaoAgenda::Ganchos g;
    g.estado = [this](const QString& t, const char* cor) {
      linha_ = t;
      cor_ = QString::fromLatin1(cor);
    };
    g.botao = [this](bool s) { botoes_.push_back(s); };
    g.informar = [this](const QString& titulo, const QString& t) {
      dialogos_ << titulo + " | " + t;
    };
    // Both kinds of dialog are recorded in the same form, "title | text". The copy has to be made
    // before g is moved into the object.
    g.avisar = g.informar;
    // Read at the moment of the question, so a test ends its simulated press run just by flipping
    // the flag.
    g.ensaio_ativo = [this] { return ensaio_ativo_; };
    g.recarregar = [this] { ++recargas_; };
    // A test that prepared its own service, such as the HTTPS one, keeps it; otherwise the
    // scripted one is opened here.
    sinc_ = std::make_unique<SincronizacaoAgenda>(cloud_ ? *cloud_ : abrir_cloud(), sessao_,
                                                  std::move(g));
    // The clock counts seconds from relogio_, so the 60 s interval can be crossed without waiting.
    sinc_->definir_relogio([this] { return relogio_; });
    return *sinc_;
  }

  // Starts a run and waits for its completion; false when none started or it never ended.
  bool sincronizar(bool silencioso = false, bool respeitar = false) {
    // Connected before the run starts, so its completion cannot slip by unseen.
    Contador fim(&sinc(), &SincronizacaoAgenda::concluida);
    if (!sinc().sincronizar_agenda_cloud(silencioso, respeitar)) return false;
    // True means that the run ended, not that it succeeded: a run answered with 503 returns true
    // as well.
    return fim.wait(10000);
  }

  Json cloud_no_disco() const {
    // Read from disk each time, since the confirmed cursor matters only once it is in the file.
    return ler_objeto_json(dir_.filePath("cloud/korva_cloud.json")).value_or(Json());
  }

  TransporteRoteiro transporte_;
  teste::CofreMemoria cofre_;
  std::unique_ptr<KorvaCloudService> cloud_;
  std::unique_ptr<SincronizacaoAgenda> sinc_;
  Sessao sessao_;
  std::mutex m_;
  bool falhar_ = false;
  bool com_token_ = true;
  bool ensaio_ativo_ = false;
  double relogio_ = 500.0;
  std::vector<Json> amostras_;
  Json lote_;
  QString linha_, cor_;
  std::vector<bool> botoes_;
  QStringList dialogos_;
  int recargas_ = 0;
};

TEST_F(SincronizacaoAgendaTeste, SemSessaoDizComoReceberAsAmostras) {
  com_token_ = false;
  // A silent request only changes the line. The same request made by the user, below, adds exactly
  // one dialog.
  EXPECT_FALSE(sinc().sincronizar_agenda_cloud(true));
  EXPECT_EQ(linha_, "Ative o Korva Cloud para receber amostras cadastradas pelo portal.");
  EXPECT_TRUE(dialogos_.isEmpty());
  EXPECT_FALSE(sinc().sincronizar_agenda_cloud(false));
  EXPECT_EQ(dialogos_,
            QStringList{"Agenda do Korva Cloud | Entre no Korva Cloud antes de sincronizar as "
                        "amostras."});
  // The missing session is noticed before any request goes out.
  EXPECT_TRUE(transporte_.pedidos().empty());
}

TEST_F(SincronizacaoAgendaTeste, SucessoMostraAContagemConfirmaORespeitaOIntervalo) {
  Contador fim(&sinc(), &SincronizacaoAgenda::concluida);
  ASSERT_TRUE(sinc().sincronizar_agenda_cloud());
  // Under way: the line, the button, and a second request ignored.
  EXPECT_EQ(linha_, "Sincronizando amostras do Cloud...");
  EXPECT_EQ(cor_, COR_AMARELO);
  EXPECT_EQ(botoes_, std::vector<bool>{true});
  EXPECT_FALSE(sinc().sincronizar_agenda_cloud());
  ASSERT_TRUE(fim.wait(10000));
  EXPECT_TRUE(fim.ultimo());
  // Exactly one pair of changes: the request refused during the run did not touch the button.
  EXPECT_EQ(botoes_, (std::vector<bool>{true, false}));
  EXPECT_TRUE(linha_.startsWith("Cloud atualizado ")) << linha_.toStdString();
  EXPECT_TRUE(linha_.endsWith(" · 3 nova(s) · 0 atualizada(s) · 0 ensaio(s)"))
      << linha_.toStdString();
  EXPECT_TRUE(linha_.contains(sinc().ultima_sincronizacao_texto()));
  EXPECT_TRUE(sinc().ultima_sincronizacao_texto().contains(" às "));
  EXPECT_EQ(cor_, COR_VERDE);
  EXPECT_EQ(recargas_, 1);
  EXPECT_EQ(agenda_amostras::listar_amostras().size(), 3u);
  // The cursor is written only after the batch has been taken; it is what the next run will ask
  // from.
  EXPECT_EQ(cloud_no_disco()["desktop_sync_cursor"], "c-2");
  EXPECT_EQ(cloud_no_disco()["equipment_config_revision"], 5);

  // 30 s later a periodic request does nothing; past 60 s it runs again.
  relogio_ += 30;
  EXPECT_FALSE(sinc().sincronizar_agenda_cloud(true, true));
  EXPECT_TRUE(sincronizar(false, false));  // the button ignores the interval
  // The clock goes 500, 530, 591. The last request comes 61 s after the button's run at 530 and 91
  // s after the first run, so it is past the interval whichever success is counted.
  relogio_ += 61;
  EXPECT_TRUE(sincronizar(true, true));
  EXPECT_TRUE(dialogos_.isEmpty());
}

TEST_F(SincronizacaoAgendaTeste, FalhaNaoConfirmaNemReiniciaOIntervalo) {
  ASSERT_TRUE(sincronizar());
  relogio_ += 61;
  {
    // The transport's handler reads these members under the same lock.
    std::lock_guard t(m_);
    falhar_ = true;
    // A cursor other than the stored one, so that a confirmation made by mistake would show on
    // disk.
    lote_["next_cursor"] = "c-3";
  }
  // Returns true because the failed run still completes; the failure shows in the line, the colour
  // and the dialog.
  ASSERT_TRUE(sincronizar(false));
  EXPECT_EQ(linha_, "Cloud indisponível · a agenda local continua funcionando.");
  EXPECT_EQ(cor_, COR_LARANJA);
  ASSERT_EQ(dialogos_.size(), 1);
  EXPECT_TRUE(
      dialogos_[0].startsWith("Agenda do Korva Cloud | Não foi possível sincronizar agora.\n\n"))
      << dialogos_[0].toStdString();
  EXPECT_EQ(cloud_no_disco()["desktop_sync_cursor"], "c-2");
  // A silent failure says nothing, and the interval still counts from the last success.
  ASSERT_TRUE(sincronizar(true, true));
  // The clock stands at 561 for both failing runs. This periodic one could start because 61 s had
  // passed since the success at 500; had the first failure restarted the interval, 0 s would have
  // passed and the request would have been refused.
  EXPECT_EQ(dialogos_.size(), 1);
  EXPECT_EQ(botoes_.back(), false);
}

TEST_F(SincronizacaoAgendaTeste, DuranteUmEnsaioNadaDaPrensaMudaAteEleAcabar) {
  // A copy, because the session's own object is expected to change later in the test.
  const Json antes = sessao_.configuracao_equipamento();
  int alteracoes = 0;
  QObject::connect(&sessao_, &Sessao::configuracao_alterada, &sessao_,
                   [&alteracoes] { ++alteracoes; });
  ensaio_ativo_ = true;
  ASSERT_TRUE(sincronizar());
  // The samples are in; the press, the company and the cursor wait.
  EXPECT_EQ(agenda_amostras::listar_amostras().size(), 3u);
  EXPECT_TRUE(sinc().perfis_pendentes());
  EXPECT_EQ(alteracoes, 0);
  EXPECT_EQ(sessao_.configuracao_equipamento(), antes);
  EXPECT_NE(sessao_.perfil_empresa().value("nome_fantasia", ""), "Laboratório Nuvem");
  // Confirming the batch now would mark as received a press configuration and a company that have
  // not been applied yet.
  EXPECT_EQ(cloud_no_disco().value("desktop_sync_cursor", ""), "");
  // Time passes, the test goes on: still nothing.
  Contador aplicados(&sinc(), &SincronizacaoAgenda::perfis_aplicados);
  // The event loop runs for these 1.5 s, so any timer of the sync object gets its chance to fire
  // and must still hold the profiles back.
  EXPECT_FALSE(aplicados.wait(1500));
  EXPECT_EQ(alteracoes, 0);

  // No call tells the object that the test ended. It has to find out by itself through the
  // ensaio_ativo hook while the next wait runs the event loop.
  ensaio_ativo_ = false;
  ASSERT_TRUE(aplicados.wait(5000));
  EXPECT_FALSE(sinc().perfis_pendentes());
  // The held batch is applied in one go, so listeners hear of a single change of configuration.
  EXPECT_EQ(alteracoes, 1);
  const Json& depois = sessao_.configuracao_equipamento();
  EXPECT_EQ(depois["zero_automatico"], false);
  EXPECT_EQ(depois["in_kil"], 120.0);
  // Never the decimal places nor the calibration of this bench.
  for (const char* chave : {"casas_decimais", "acall", "acalh", "responsavel"})
    EXPECT_EQ(depois[chave], antes[chave]) << chave;
  EXPECT_EQ(sessao_.perfil_empresa()["nome_fantasia"], "Laboratório Nuvem");
  // The name comes from the cloud, but a path from another computer must not replace the local
  // logo.
  EXPECT_NE(sessao_.perfil_empresa().value("logo_path", ""), "/x.png");
  EXPECT_EQ(cloud_no_disco()["desktop_sync_cursor"], "c-2");
  // Made current, not written: the file still holds this bench's configuration.
  EXPECT_EQ(configuracao_equipamento::carregar_configuracao()["in_kil"], antes["in_kil"]);
}

TEST_F(SincronizacaoAgendaTeste, CadastroDeOutraPrensaNaoETomado) {
  Json perfil = PERFIL_PADRAO();
  perfil["modelo"] = "TRL 100t";
  perfil["numero_serie"] = "S-1";
  // Saved and then reloaded, so the session holds a configured press. Refusing another press's
  // record needs one here to compare with, which the assertion below makes sure of.
  salvar_perfil(perfil);
  sessao_.recarregar();
  ASSERT_TRUE(perfil_configurado(sessao_.perfil_equipamento()));
  const Json config_antes = sessao_.configuracao_equipamento();
  // Both the model and the serial number differ from this bench's. The batch also still carries
  // its equipment_config, which must be refused along with the record.
  lote_["equipment"] = Json{{"modelo", "TRL 200t"}, {"numero_serie", "S-2"}};
  ASSERT_TRUE(sincronizar());
  EXPECT_EQ(sessao_.perfil_equipamento()["numero_serie"], "S-1");
  EXPECT_EQ(sessao_.perfil_equipamento()["modelo"], "TRL 100t");
  EXPECT_EQ(sessao_.configuracao_equipamento(), config_antes);
  // The rest of the batch still counts: the company is taken and the batch confirmed.
  EXPECT_EQ(sessao_.perfil_empresa()["nome_fantasia"], "Laboratório Nuvem");
  EXPECT_EQ(cloud_no_disco()["desktop_sync_cursor"], "c-2");
}

TEST_F(SincronizacaoAgendaTeste, ObjetoQueSaiAntesDoFimDaCorridaNaoERecebido) {
  ASSERT_TRUE(sinc().sincronizar_agenda_cloud());
  sinc_.reset();  // the window closed while the worker downloads
  ASSERT_TRUE(teste::esperar_ate([] {
    QCoreApplication::processEvents();
    return SincronizacaoAgenda::workers_no_processo() == 0;
  }));
  // One more turn for anything still queued. The hooks write to the fixture, which is still alive,
  // so a late completion would show up as a second entry in botoes_.
  QCoreApplication::processEvents();
  EXPECT_TRUE(botoes_ == std::vector<bool>{true});  // no completion reached the gone object
}

// Against the fake cloud peer over HTTPS: 300 samples and a batch of two tests from another
// computer; a second run changes nothing, a sample done here stays as it was, the history is
// told to read again, and the cursor goes back to the peer encoded.
TEST_F(SincronizacaoAgendaTeste, ContraANuvemFalsaTudoUmaVezESegundaCorridaNaoMudaNada) {
  teste::NuvemFalsa::Conta conta;
  conta.token = "tok-1";
  teste::NuvemFalsa nuvem(teste::NuvemFalsa::Certificado::Valido, conta);
  ASSERT_TRUE(nuvem.ok());
  // The HTTPS client takes its certificate authority from this variable, so it must be set while
  // the runs last for the peer's certificate to be accepted.
  teste::VariavelAmbiente ca(http::VARIAVEL_CA, teste::certificados_teste().ca);
  Json amostras = Json::array();
  for (int i = 0; i < 300; ++i) amostras.push_back(amostra(i));
  nuvem.escrever_estado("amostras.json", amostras);
  // The cursor holds ':', '+' and '&' on purpose. Sent as it is, the '&' would cut the query
  // parameter short.
  Json lote{{"tests", Json::array()}, {"next_cursor", "2026-03-10T22:30:00+00:00&x"}};
  // Two tests, "ws-0" and "ws-1", whose installation id differs from this one's "inst_teste", so
  // they count as work from another computer.
  for (int i = 0; i < 2; ++i)
    lote["tests"].push_back({{"id", "ws-" + std::to_string(i)},
                             {"updated_at", "2026-03-10T12:00:00Z"},
                             {"installation_id", "outra-prensa"},
                             {"local_test_id", i + 1},
                             {"sample_type", "CP 10x20"},
                             {"sample_number", "W" + std::to_string(i)},
                             {"client_name", "Construtora"},
                             {"test_date", "2026-03-10"},
                             {"load_tf", 20.0},
                             {"resistance_mpa", 25.0},
                             {"report_available", true}});
  nuvem.escrever_estado("desktop_sync.json", lote);

  const QString pasta = dir_.filePath("cloud-https");
  QDir().mkpath(pasta);
  Json c = Json::object();
  c["enabled"] = true;
  c["lab_id"] = "lab-1";
  c["installation_id"] = "inst_teste";
  c["api_base_url"] = nuvem.url_base().toStdString();
  ASSERT_TRUE(gravar_json_atomico(pasta + "/korva_cloud.json", c));
  // No transport is set, so this service goes through the real HTTPS client instead of the
  // scripted one.
  KorvaCloudService::Dependencias d;
  d.pasta_dados = pasta;
  d.cofre = &cofre_;
  d.installation_id = [] { return std::string("inst_teste"); };
  d.ambiente = [](const char* nome) {
    return std::strcmp(nome, VARIAVEL_TOKEN) == 0 ? QStringLiteral("tok-1") : QString();
  };
  // Assigned before the first sinc(), which would otherwise open the scripted service.
  cloud_ = std::make_unique<KorvaCloudService>("1.2.3", d);
  ASSERT_TRUE(cloud_->autenticado());

  ASSERT_TRUE(sincronizar());
  EXPECT_TRUE(linha_.endsWith(" · 300 nova(s) · 0 atualizada(s) · 2 ensaio(s)"))
      << linha_.toStdString();
  // Taking the flag also clears it, so the same check after the second run speaks for that run
  // alone.
  EXPECT_TRUE(sessao_.tomar_historico_desatualizado());
  EXPECT_EQ(contar("SELECT COUNT(*) FROM ensaios WHERE origem = 'CLOUD'"), 2);
  const auto lista = agenda_amostras::listar_amostras();
  ASSERT_EQ(lista.size(), 300u);
  const long long feito = lista[0].id;
  // Any existing test will do for the link; the two imported ones are the only rows, so the lowest
  // id is one of them.
  agenda_amostras::marcar_realizada(feito, contar("SELECT MIN(id) FROM ensaios"));
  const auto feito_antes = *agenda_amostras::buscar_amostra(feito);

  amostras[0]["sample_code"] = "mudou no portal";
  // The sample done here is looked up by its cloud id, the only key that the portal's list shares
  // with the local row.
  for (auto& a : amostras)
    if (a["id"] == feito_antes.cloud_sample_id.toStdString()) a["sample_code"] = "mudou";
  nuvem.escrever_estado("amostras.json", amostras);
  relogio_ += 61;
  ASSERT_TRUE(sincronizar(true, true));
  EXPECT_TRUE(linha_.endsWith(" · 0 nova(s) · 0 atualizada(s) · 0 ensaio(s)"))
      << linha_.toStdString();
  EXPECT_FALSE(sessao_.tomar_historico_desatualizado());
  // The two imported tests are still the only rows, so the second run did not add them again.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM ensaios"), 2);
  const auto feito_depois = *agenda_amostras::buscar_amostra(feito);
  // The update time is compared too: rewriting the row with equal values would also break the
  // promise to leave it as it was.
  EXPECT_EQ(feito_depois.numero_amostra, feito_antes.numero_amostra);
  EXPECT_EQ(feito_depois.atualizado_em, feito_antes.atualizado_em);

  // The second run asked from the stored cursor, encoded.
  std::string ultimo;
  // Keeps the last matching request, since the first run's request is in the list as well.
  for (const auto& p : nuvem.pedidos())
    if (p["caminho"].get<std::string>().rfind("/api/v1/desktop-sync", 0) == 0)
      ultimo = p["caminho"];
  // Each ':' becomes %3A, the '+' becomes %2B and the '&' becomes %26, so the peer gets the stored
  // cursor back as a single value.
  EXPECT_EQ(ultimo, "/api/v1/desktop-sync?limit=100&since=2026-03-10T22%3A30%3A00%2B00%3A00%26x");
}

}  // namespace
}  // namespace korva
