// The workspace's tests coming into this computer on a real database file and a real data folder:
// three pages merged once, a second run that changes nothing, every test in the history with its
// curve and a report that names its own press, and the reports queued once for the cloud.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>

#include "apoio_cloud.h"
#include "base/caminhos.h"
#include "cloud/fila_cloud.h"
#include "cloud/importacao_workspace.h"
#include "reports/laudo_individual.h"
#include "storage/banco_teste.h"
#include "storage/rastreabilidade_equipamento.h"

namespace korva {
namespace {

constexpr int PONTOS = 60;

// Test `i` of the workspace; the ones of other computers whose report the cloud lacks are every
// fiftieth.
Json ensaio_nuvem(int i) {
  Json curva = Json::array();
  for (int k = 0; k < PONTOS; ++k)
    curva.push_back({{"tempo_s", k * 0.5}, {"resistencia_mpa", k * 0.4 + i * 0.001}});
  const bool sem_relatorio = i % 50 == 7;
  return {{"id", "ws-" + std::to_string(i)},
          {"updated_at", "2026-03-10T12:00:00Z"},
          {"installation_id", "prensa-" + std::to_string(i % 3)},
          {"local_test_id", i + 1},
          {"sample_type", i % 2 ? "Bloco 14" : "CP 10x20"},
          {"sample_number", "N" + std::to_string(i)},
          {"client_name", "Construtora Ação"},
          {"work_name", "Obra <b>Sul</b>"},
          {"test_date", "2026-03-10"},
          {"load_tf", 20.0 + i * 0.01},
          {"resistance_mpa", 25.0},
          {"report_available", !sem_relatorio},
          {"result",
           {{"curve", curva},
            {"equipment",
             {{"fabricante", "Prensas Sul"},
              {"modelo", "PS-100"},
              {"numero_serie", "SUL-" + std::to_string(i)}}}}}};
}

// Three pages of the cloud's answer: 100, 100 and 50 tests.
std::vector<Json> paginas(int total = 250) {
  std::vector<Json> r;
  for (int inicio = 0; inicio < total; inicio += 100) {
    Json lote = {{"tests", Json::array()}, {"next_cursor", "c" + std::to_string(inicio)}};
    for (int i = inicio; i < std::min(total, inicio + 100); ++i)
      lote["tests"].push_back(ensaio_nuvem(i));
    r.push_back(lote);
  }
  return r;
}

class ImportacaoWorkspace : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The data folder is fixed for the whole process at its first use.
    static QTemporaryDir dados;
    qputenv("KDX_KORVA_DATA_DIR", dados.path().toUtf8());
  }

  // A service signed in to "lab-1", worker not started: what is queued stays in the outbox.
  KorvaCloudService& abrir_cloud() {
    const QString pasta = pasta_.filePath("cloud");
    QDir().mkpath(pasta);
    Json c = Json::object();
    c["enabled"] = true;
    c["lab_id"] = "lab-1";
    c["installation_id"] = "esta-prensa";
    EXPECT_TRUE(gravar_json_atomico(pasta + "/korva_cloud.json", c));
    KorvaCloudService::Dependencias d;
    d.pasta_dados = pasta;
    d.transporte = &transporte_;
    d.cofre = &cofre_;
    d.installation_id = [] { return std::string("esta-prensa"); };
    d.ambiente = [](const char* nome) {
      return std::strcmp(nome, VARIAVEL_TOKEN) == 0 ? QStringLiteral("tok-1") : QString();
    };
    cloud_ = std::make_unique<KorvaCloudService>("1.2.3", d);
    EXPECT_TRUE(cloud_->autenticado());
    return *cloud_;
  }

  cloud::ResultadoImportacao importar_tudo(KorvaCloudService* cloud) {
    cloud::ResultadoImportacao soma;
    for (const Json& lote : paginas()) {
      const auto r = cloud::importar_testes_workspace(lote, "esta-prensa", cloud);
      soma.novos += r.novos;
      soma.vinculados += r.vinculados;
      soma.relatorios += r.relatorios;
      soma.ignorados += r.ignorados;
      soma.avisos.insert(soma.avisos.end(), r.avisos.begin(), r.avisos.end());
    }
    return soma;
  }

  static std::string texto_pdf(const QString& caminho) {
    QProcess p;
    p.start("pdftotext", {"-layout", caminho, "-"});
    if (!p.waitForFinished(30000)) return {};
    return p.readAllStandardOutput().toStdString();
  }

  teste::BancoTemporario banco_;
  QTemporaryDir pasta_;
  teste::TransporteRoteiro transporte_;
  teste::CofreMemoria cofre_;
  std::unique_ptr<KorvaCloudService> cloud_;
};

TEST_F(ImportacaoWorkspace, TresPaginasEntramUmaVezComCurvaEquipamentoERelatorio) {
  KorvaCloudService& cloud = abrir_cloud();
  const auto r = importar_tudo(&cloud);
  EXPECT_EQ(r.novos, 250);
  EXPECT_EQ(r.vinculados, 0);
  EXPECT_EQ(r.ignorados, 0);
  EXPECT_EQ(r.relatorios, 5);
  EXPECT_TRUE(r.avisos.empty()) << r.avisos.front();

  const auto historico = banco::listar_ensaios();
  ASSERT_EQ(historico.size(), 250u);
  for (const RegistroEnsaio& e : historico) {
    ASSERT_EQ(e.origem, "CLOUD");
    ASSERT_EQ(banco::contar_pontos_ensaio(e.id), PONTOS) << e.numero_amostra.toStdString();
  }

  // The reports the cloud lacked, queued with the cloud's and the local identifiers.
  const auto eventos = cloud.fila()->proximos("lab-1", 25);
  ASSERT_EQ(eventos.size(), 5u);
  for (const auto& ev : eventos) {
    EXPECT_EQ(ev.event_type, "test.report.available");
    const Json p = Json::parse(ev.payload_json)["payload"];
    const std::string id = p["test_id"];
    const long long local = p["local_test_id"];
    EXPECT_EQ(banco::buscar_ensaio(local)->cloud_test_id.toStdString(), id);
    EXPECT_FALSE(ev.pdf_path.empty());
  }

  // A test of another press opens and issues its report with that press, not this one's.
  const RegistroEnsaio& um = historico[100];
  const auto equipamento = rastreabilidade_equipamento::obter_equipamento_ensaio(um.id, false);
  ASSERT_TRUE(equipamento);
  const std::string serie = (*equipamento)["numero_serie"];
  EXPECT_EQ("SUL-" + um.numero_amostra.mid(1).toStdString(), serie);
  const std::string pdf = texto_pdf(laudo::gerar_laudo_individual(um.id));
  EXPECT_NE(pdf.find(serie), std::string::npos) << pdf;
  EXPECT_NE(pdf.find("Obra <b>Sul</b>"), std::string::npos);  // as typed, not as markup

  // The same pages again (a sign-out clears the cursor): nothing new, no report made again.
  const auto de_novo = importar_tudo(&cloud);
  EXPECT_EQ(de_novo.novos, 0);
  EXPECT_EQ(de_novo.vinculados, 0);
  EXPECT_EQ(de_novo.relatorios, 0);
  EXPECT_EQ(banco::listar_ensaios().size(), 250u);
  EXPECT_EQ(cloud.fila()->quantidade(), 5);
}

TEST_F(ImportacaoWorkspace, UmEnsaioRuimEContadoEAvisadoEOsOutrosEntram) {
  Json lote = {{"tests", Json::array()}};
  lote["tests"].push_back(ensaio_nuvem(0));
  lote["tests"].push_back("não é um ensaio");
  Json prisma = ensaio_nuvem(1);
  prisma["sample_type"] = "Prisma";
  lote["tests"].push_back(prisma);
  Json sem_id = ensaio_nuvem(2);
  sem_id.erase("id");
  lote["tests"].push_back(sem_id);
  lote["tests"].push_back(ensaio_nuvem(3));

  const auto r = cloud::importar_testes_workspace(lote, "esta-prensa", nullptr);
  EXPECT_EQ(r.novos, 2);
  EXPECT_EQ(r.ignorados, 3);
  ASSERT_EQ(r.avisos.size(), 3u);
  EXPECT_EQ(r.avisos[0], "Aviso: ensaio do Cloud não importado: Ensaio Cloud inválido.");
  EXPECT_EQ(r.avisos[1],
            "Aviso: ensaio do Cloud ignorado: tipo de amostra não reconhecido: \"Prisma\"");
  EXPECT_EQ(r.avisos[2], "Aviso: ensaio do Cloud não importado: Ensaio Cloud sem identificação.");
  EXPECT_EQ(banco::listar_ensaios().size(), 2u);

  EXPECT_EQ(cloud::importar_testes_workspace(Json::object(), "esta-prensa", nullptr).novos, 0);
}

// A test run here comes back from the cloud: it is linked, and its report is made for the cloud
// only when the cloud says it has none.
TEST_F(ImportacaoWorkspace, EnsaioDestaPrensaEVinculado) {
  KorvaCloudService& cloud = abrir_cloud();
  RegistroSalvar local;
  local.ensaio.tipo_amostra = "CP 10x20";
  local.ensaio.numero_amostra = "N0";
  local.ensaio.data_ensaio = "10/03/2026";
  local.ensaio.carga_max_tf = 20.0;
  const long long id = banco::salvar_ensaio(local);
  Json item = ensaio_nuvem(0);
  item["installation_id"] = "esta-prensa";
  item["local_test_id"] = id;
  item["report_available"] = false;
  const auto r =
      cloud::importar_testes_workspace(Json{{"tests", Json::array({item})}}, "esta-prensa", &cloud);
  EXPECT_EQ(r.vinculados, 1);
  EXPECT_EQ(r.novos, 0);
  EXPECT_EQ(r.relatorios, 1);
  EXPECT_EQ(banco::buscar_ensaio(id)->cloud_test_id, "ws-0");
  EXPECT_EQ(banco::listar_ensaios().size(), 1u);
}

}  // namespace
}  // namespace korva
