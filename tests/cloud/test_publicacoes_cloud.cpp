// What the program tells the cloud, built from the run's data: the live reading and its curve
// tail, the board's clearing, the saved result, the profiles and the home's cloud line.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <string>
#include <vector>

#include "base/paleta.h"
#include "cloud/cloud_sync.h"
#include "cloud/publicacoes_cloud.h"

namespace korva::cloud {
namespace {

// Sample fields as a run hands them over. test_id comes first because the live reading test checks
// that the payload begins with it, and work is null so that the same test can see a null survive.
Json amostra() {
  return Json{{"test_id", "test_0123456789abcdef0123456789abcdef"},
              {"sample_type", "CP 10x20"},
              {"mode", "rapido"},
              {"sample_number", "7"},
              {"client", "Construtora X"},
              {"work", nullptr},
              {"batch", "L1"},
              {"invoice_number", "NF 9"},
              {"operator", "Ana"},
              {"test_date", "15/12/2026"}};
}

// Histories of `n` points after the run's starting point: time i/5, stress i/10.
void historicos(int n, std::vector<double>& t, std::vector<double>& mpa) {
  // assign drops whatever the vectors held and lays down the starting point, which counts towards
  // n. With n = 3 the times are 0, 0.2 and 0.4 and the stresses 0, 0.1 and 0.2; n = 0 would still
  // leave one point.
  t.assign(1, 0.0);
  mpa.assign(1, 0.0);
  for (int i = 1; i < n; ++i) {
    t.push_back(i / 5.0);
    mpa.push_back(i / 10.0);
  }
}

// Each point's time gives away its index, so the first and last times show which stretch of the
// history was kept. The sizes sit on both sides of the limit of 80.
TEST(PublicacoesCloud, CaudaDaCurvaSaoOsUltimos80PontosEmOrdem) {
  struct Caso {
    int pontos;
    int esperados;
    // Above 80 points this is pontos - 79: 300 points keep 221 to 300, so the first time expected
    // is 220 / 5 = 44 s.
    int primeiro;  // 1-based index of the first point kept
  };
  for (const Caso& c :
       {Caso{300, 80, 221}, Caso{50, 50, 1}, Caso{80, 80, 1}, Caso{81, 80, 2}, Caso{1, 1, 1}}) {
    std::vector<double> t, mpa;
    historicos(c.pontos, t, mpa);
    const Json cauda = cauda_curva(t, mpa);
    // Fatal on purpose: front() and back() below need a tail with at least one point.
    ASSERT_EQ(cauda.size(), std::size_t(c.esperados)) << c.pontos;
    EXPECT_DOUBLE_EQ(cauda.front()["tempo_s"].get<double>(), (c.primeiro - 1) / 5.0) << c.pontos;
    EXPECT_DOUBLE_EQ(cauda.back()["tempo_s"].get<double>(), (c.pontos - 1) / 5.0) << c.pontos;
    for (std::size_t i = 1; i < cauda.size(); ++i)
      EXPECT_LT(cauda[i - 1]["tempo_s"].get<double>(), cauda[i]["tempo_s"].get<double>());
  }
  // Histories of unequal length pair up as far as the shorter goes; nothing is invented.
  std::vector<double> t{0.0, 0.2, 0.4}, mpa{0.0, 1.0};
  // The third time has no stress to go with it, so two pairs remain and the last one is at 0.2 s.
  const Json cauda = cauda_curva(t, mpa);
  ASSERT_EQ(cauda.size(), 2u);
  EXPECT_DOUBLE_EQ(cauda.back()["tempo_s"].get<double>(), 0.2);
  EXPECT_TRUE(cauda_curva({}, {}).empty());
}

// The peaks and the time are the same in every case; only the status and the three current values
// change. A current value that is absent is replaced by its peak, while one that is present is
// sent even when it lies below the peak.
TEST(PublicacoesCloud, LeituraAoVivoUsaOsPicosQuandoNaoHaValorAtual) {
  std::vector<double> t, mpa;
  historicos(3, t, mpa);
  LeituraAoVivo base;
  base.equipment_online = true;
  base.equipamento = Json{{"modelo", "TRL 100t"}};
  // These inputs carry more decimals than the payload keeps, so the rounding shows: the time goes
  // to three places (12.34567 to 12.346), the loads, stresses and rate to four (20.123456 to
  // 20.1235).
  base.tempo_s = 12.34567;
  base.max_carga_tf = 20.123456;
  base.max_forca_kn = 197.345678;
  base.max_resistencia_mpa = 24.567891;
  base.taxa_mpa_s = 0.456789;
  struct Caso {
    const char* status;
    // Empty means there is no current value, which differs from 0.0. Code that tested for zero
    // instead of absence would send the peaks in the first case.
    std::optional<double> carga, kn, mpa;
    double carga_esperada, kn_esperado, mpa_esperado;
  };
  const Caso casos[] = {
      {"running", 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},  // the start: zeros, not the peaks
      {"running", 10.00004, 98.12345, 12.0, 10.0, 98.1235, 12.0},
      {"capturing_drop", 15.5, 152.0, 18.9, 15.5, 152.0, 18.9},
      {"rupture_detected", 17.0, 166.7, 20.8, 17.0, 166.7, 20.8},
      {"rupture_recorded", 9.0, 88.3, 11.0, 9.0, 88.3, 11.0},
      {"finished_pending_save", {}, {}, {}, 20.1235, 197.3457, 24.5679},
      {"invalidated", {}, {}, {}, 20.1235, 197.3457, 24.5679},
      {"cancelled", {}, {}, {}, 20.1235, 197.3457, 24.5679},
  };
  for (const Caso& c : casos) {
    // A fresh copy per case, so values set for one status cannot leak into the next.
    LeituraAoVivo l = base;
    l.status = c.status;
    l.carga_tf = c.carga;
    l.forca_kn = c.kn;
    l.resistencia_mpa = c.mpa;
    const Json p = payload_ao_vivo(amostra(), l, t, mpa);
    SCOPED_TRACE(c.status);
    EXPECT_EQ(p["status"], c.status);
    EXPECT_DOUBLE_EQ(p["load_tf"].get<double>(), c.carga_esperada);
    EXPECT_DOUBLE_EQ(p["force_kn"].get<double>(), c.kn_esperado);
    EXPECT_DOUBLE_EQ(p["resistance_mpa"].get<double>(), c.mpa_esperado);
    EXPECT_DOUBLE_EQ(p["max_load_tf"].get<double>(), 20.1235);
    EXPECT_DOUBLE_EQ(p["max_force_kn"].get<double>(), 197.3457);
    EXPECT_DOUBLE_EQ(p["max_resistance_mpa"].get<double>(), 24.5679);
    EXPECT_DOUBLE_EQ(p["elapsed_s"].get<double>(), 12.346);
    EXPECT_DOUBLE_EQ(p["rate_mpa_s"].get<double>(), 0.4568);
    EXPECT_EQ(p["equipment_online"], true);
    EXPECT_EQ(p["equipment"]["modelo"], "TRL 100t");
    // The history has three points, under the tail's limit, so all of them go.
    EXPECT_EQ(p["curve_tail"].size(), 3u);
    // The sample fields lead, as the run gave them (a missing one stays null).
    EXPECT_EQ(p.begin().key(), "test_id");
    EXPECT_EQ(p["invoice_number"], "NF 9");
    EXPECT_TRUE(p["work"].is_null());
  }
}

TEST(PublicacoesCloud, PainelEmRepousoDepoisDeSalvar) {
  const Json p = payload_limpeza(false, Json{{"modelo", "TRL 100t"}});
  EXPECT_TRUE(p["test_id"].is_null());
  // This key has to be absent altogether, unlike test_id, which is present with a null value.
  EXPECT_FALSE(p.contains("invoice_number"));
  for (const char* c :
       {"sample_type", "mode", "sample_number", "client", "work", "batch", "operator", "test_date"})
    EXPECT_EQ(p[c], "") << c;
  EXPECT_EQ(p["status"], "idle");
  EXPECT_EQ(p["equipment_online"], false);
  EXPECT_EQ(p["equipment"]["modelo"], "TRL 100t");
  for (const char* c : {"elapsed_s", "load_tf", "force_kn", "resistance_mpa", "max_load_tf",
                        "max_force_kn", "max_resistance_mpa", "rate_mpa_s"}) {
    // The type is checked apart from the value because an integer 0 would also read back as 0.0.
    EXPECT_TRUE(p[c].is_number_float()) << c;
    EXPECT_EQ(p[c].get<double>(), 0.0) << c;
  }
  // empty() is also true for a null in this JSON library, so the array type is checked first.
  EXPECT_TRUE(p["curve_tail"].is_array() && p["curve_tail"].empty());
}

// Builds a result whose curve rises slowly from 1.0 and has a single 30.0 at index pico. Even 1000
// points only reach 1.999 otherwise, so the peak cannot be mistaken for another point. A pico
// outside the range gives a curve with no peak.
ResultadoCloud resultado(int pontos, int pico) {
  ResultadoCloud r;
  r.local_test_id = 42;
  r.ensaio.id = 42;
  // The spaces around the text are there to be trimmed: the payload's sample_type is expected
  // without them.
  r.ensaio.tipo_amostra = "  CP 10x20 ";
  r.ensaio.numero_amostra = "7";
  r.ensaio.cliente = "Construtora X";
  r.ensaio.modo_ensaio = "rapido";
  r.ensaio.data_ensaio = "15/12/2026";
  r.ensaio.carga_max_tf = 20.0;
  for (int i = 0; i < pontos; ++i)
    r.pontos.push_back({i * 0.2, i == pico ? 30.0 : 1.0 + i * 0.001});
  // The two path entries must not reach the payload; only the name is expected in company.
  r.empresa = Json{{"nome_fantasia", "Lab"},
                   {"logo_path", "assets/logo.png"},
                   {"signature_path", "/home/lab/assinatura.png"}};
  return r;
}

TEST(PublicacoesCloud, ResultadoSalvo) {
  const QRegularExpression id_teste("^test_[0-9a-f]{32}$");
  struct Caso {
    QString cloud_id;
    int pontos, pico;
  };
  // The cases pair an empty id with a short curve, a padded id with a curve over the 400-point
  // limit and a peak near its end, and an exact id with a curve right at the limit and its peak on
  // the first point.
  for (const Caso& c :
       {Caso{"", 10, 4}, Caso{"  test_0123456789abcdef0123456789abcdef ", 1000, 997},
        Caso{"test_0123456789abcdef0123456789abcdef", 400, 0}}) {
    ResultadoCloud r = resultado(c.pontos, c.pico);
    r.cloud_test_id = c.cloud_id;
    const Json p = payload_resultado(r, "2026-12-15T10:00:00Z");
    SCOPED_TRACE(c.pontos);
    // Without a cloud id the result still goes, under a new one.
    const QString id = QString::fromStdString(p["test_id"].get<std::string>());
    EXPECT_TRUE(id_teste.match(id).hasMatch()) << id.toStdString();
    // A generated id cannot be predicted, so the empty case is held only to the pattern above.
    if (!c.cloud_id.trimmed().isEmpty()) {
      EXPECT_EQ(id, c.cloud_id.trimmed());
    }
    EXPECT_EQ(p["local_test_id"], 42);
    EXPECT_EQ(p["sample_type"], "CP 10x20");
    EXPECT_EQ(p["work"], "");  // a null column goes as empty text
    EXPECT_EQ(p["finished_at"], "2026-12-15T10:00:00Z");
    EXPECT_EQ(p["test"]["id"], 42);
    EXPECT_EQ(p["test"]["carga_max_tf"], 20.0);
    // Inside test an unset column stays null, while the top-level fields turn it into empty text.
    EXPECT_TRUE(p["test"]["obra"].is_null());
    EXPECT_TRUE(p["specific_data"].is_null());
    EXPECT_TRUE(p["control_data"].is_null());
    EXPECT_TRUE(p["report_pdf_base64"].is_null());
    const Json& curva = p["curve"];
    // 1000 points are thinned to 400, and the checks below require the first, the last and the
    // peak to survive that.
    ASSERT_EQ(curva.size(), std::size_t(std::min(c.pontos, 400)));
    EXPECT_DOUBLE_EQ(curva.front()["tempo_s"].get<double>(), 0.0);
    EXPECT_DOUBLE_EQ(curva.back()["tempo_s"].get<double>(), (c.pontos - 1) * 0.2);
    bool tem_pico = false;
    // Exact equality works because the peak must be one of the original points; averaging
    // neighbours would lose it.
    for (const Json& ponto : curva) tem_pico |= ponto["resistencia_mpa"].get<double>() == 30.0;
    EXPECT_TRUE(tem_pico);
    EXPECT_EQ(p["company"], Json({{"nome_fantasia", "Lab"}}));
  }
  // Two results without a cloud id are two tests in the cloud.
  EXPECT_NE(payload_resultado(resultado(3, 1), "")["test_id"],
            payload_resultado(resultado(3, 1), "")["test_id"]);
}

TEST(PublicacoesCloud, DadosDeControleSoQuandoOEnsaioTem) {
  controle_cp::DadosControleCp sem;
  controle_cp::DadosControleCp com{true, "EX-1", "Total", "B"};
  EXPECT_TRUE(controle_para_json(std::nullopt).is_null());
  // A struct left at its defaults counts as no control data, the same as an absent one.
  EXPECT_TRUE(controle_para_json(sem).is_null());
  EXPECT_EQ(controle_para_json(com), Json({{"controle_estatistico", true},
                                           {"numero_exemplar", "EX-1"},
                                           {"tipo_amostragem", "Total"},
                                           {"condicao_preparo", "B"}}));
}

TEST(PublicacoesCloud, PerfilDaEmpresaVaiSemCaminhosDeArquivos) {
  const Json snapshot{{"nome_fantasia", "Lab"},
                      {"logo_path", "../../x"},
                      {"signature_path", "C:\\Users\\lab\\assinatura.png"},
                      {"capturado_em", "2026-12-15T10:00:00"}};
  // Only the path entries are dropped; the capture time stays.
  EXPECT_EQ(
      payload_perfil_empresa(snapshot),
      Json({{"company", {{"nome_fantasia", "Lab"}, {"capturado_em", "2026-12-15T10:00:00"}}}}));
  // A null profile still gives the company key, holding an empty object.
  EXPECT_EQ(payload_perfil_empresa(Json()), Json({{"company", Json::object()}}));
  EXPECT_EQ(payload_perfil_equipamento(Json{{"modelo", "M"}}),
            Json({{"equipment", {{"modelo", "M"}}}}));
  EXPECT_EQ(payload_configuracao_equipamento(Json{{"casas_decimais", 2}}),
            Json({{"equipment_config", {{"casas_decimais", 2}}}}));
}

TEST(PublicacoesCloud, IndicadorDaTelaInicial) {
  struct Caso {
    bool autenticado;
    const char* estado;
    std::int64_t pendentes;
    const char* botao;
    const char* status;
    const char* cor;
  };
  // Being unauthenticated outweighs the state, as the last two cases show. The pending count
  // appears only in the offline case: 3 pending while online and 9 while disabled stay hidden.
  const Caso casos[] = {
      {true, "online", 3, "KORVA CLOUD · CONECTADO", "CONECTADO", COR_VERDE},
      {true, "offline", 5, "KORVA CLOUD · SINCRONIZANDO (5)", "SINCRONIZANDO", COR_LARANJA},
      {true, "auth_required", 0, "KORVA CLOUD · OFFLINE", "SINCRONIZANDO", COR_LARANJA},
      {false, "online", 0, "ATIVAR KORVA CLOUD", "NÃO ATIVADO", COR_TEXTO_SECUNDARIO},
      {false, "disabled", 9, "ATIVAR KORVA CLOUD", "NÃO ATIVADO", COR_TEXTO_SECUNDARIO},
  };
  for (const Caso& c : casos) {
    StatusCloud s;
    s.authenticated = c.autenticado;
    s.state = c.estado;
    s.pending_events = c.pendentes;
    const IndicadorCloudHome i = indicador_cloud_home(s);
    // The expected texts hold non-ASCII characters, so they are decoded explicitly as UTF-8.
    EXPECT_EQ(i.botao, QString::fromUtf8(c.botao)) << c.estado;
    EXPECT_EQ(i.status, QString::fromUtf8(c.status)) << c.estado;
    EXPECT_EQ(i.cor, QString::fromUtf8(c.cor)) << c.estado;
  }
}

}  // namespace
}  // namespace korva::cloud
