#pragma once
// What the program tells the cloud, as plain data: the live reading of the test under way, the
// board's clearing after a save, the saved result, the profiles, and what the home screen says
// of the cloud. Only builders here: queuing and sending belong to KorvaCloudService.
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "base/arquivo_json.h"
#include "base/registro_ensaio.h"
#include "rules/controle_cp.h"

namespace korva {
struct StatusCloud;
}

namespace korva::cloud {

// Points of the curve the live board gets with each reading.
inline constexpr int PONTOS_CAUDA_AO_VIVO = 80;

// What the run knows when it publishes its state.
struct LeituraAoVivo {
  std::string status;  // "running", "rupture_detected", ...
  bool equipment_online = false;
  Json equipamento = Json::object();
  double tempo_s = 0.0;
  // The reading now; none: the maximum so far stands in for it.
  std::optional<double> carga_tf, forca_kn, resistencia_mpa;
  double max_carga_tf = 0.0, max_forca_kn = 0.0, max_resistencia_mpa = 0.0;
  double taxa_mpa_s = 0.0;
};

// The last `n` points of the curve held as two histories side by side (as long as the shorter),
// oldest first: {"tempo_s" (3 decimals), "resistencia_mpa" (4 decimals)}.
Json cauda_curva(const std::vector<double>& tempos, const std::vector<double>& mpa,
                 int n = PONTOS_CAUDA_AO_VIVO);

// The live payload: the sample fields, then the reading rounded as the board shows it.
Json payload_ao_vivo(const Json& campos_amostra, const LeituraAoVivo& leitura,
                     const std::vector<double>& tempos, const std::vector<double>& mpa);

// The board at rest after a save: no test, status "idle", zeros, no curve.
Json payload_limpeza(bool equipment_online, const Json& equipamento);

// The company snapshot without the paths of files on this computer.
Json empresa_limpa(const Json& snapshot);

// A saved test's pieces as the cloud reads them: the row with its column names, the family
// record (null when none), the specimen control data (null when the test has none), the curve.
Json registro_para_json(const RegistroEnsaio& r);
Json especificos_para_json(const DadosEspecificos& e);
Json controle_para_json(const std::optional<controle_cp::DadosControleCp>& c);
Json pontos_para_json(const std::vector<PontoCurva>& pontos);

struct ResultadoCloud {
  QString cloud_test_id;  // empty: a new one is made
  long long local_test_id = 0;
  RegistroEnsaio ensaio;
  DadosEspecificos especificos;
  std::vector<PontoCurva> pontos;
  Json equipamento = Json::object();
  Json empresa = Json::object();
  std::optional<controle_cp::DadosControleCp> controle;
};

// The "test.finished" payload, its curve reduced to MAX_PONTOS_RESULTADO. `report_pdf_base64` is
// null here: the outbox keeps the PDF's path and encodes it when the event is sent.
Json payload_resultado(const ResultadoCloud& r, const std::string& finished_at);

// The "test.report.available" payload of a saved test's report: the cloud's identifier trimmed,
// the local one. `report_pdf_base64` is null here: the outbox encodes the PDF when it sends it.
Json payload_relatorio(const std::string& cloud_test_id, long long local_test_id);

// The profile events' payloads ("profile.company.updated", "profile.equipment.updated",
// "profile.equipment_config.updated"). The company goes as its snapshot without file paths.
Json payload_perfil_empresa(const Json& snapshot_empresa);
Json payload_perfil_equipamento(const Json& perfil);
Json payload_configuracao_equipamento(const Json& config);

// The home screen's cloud button and status line.
struct IndicadorCloudHome {
  QString botao;
  QString status;
  QString cor;
};
IndicadorCloudHome indicador_cloud_home(const StatusCloud& s);

}  // namespace korva::cloud
