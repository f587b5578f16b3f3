#include "cloud/publicacoes_cloud.h"

#include <algorithm>
#include <cmath>

#include "base/paleta.h"
#include "cloud/cloud_sync.h"
#include "cloud/cloud_util.h"
#include "rules/blocos.h"
#include "rules/corpos_prova.h"
#include "rules/pavers.h"

namespace korva::cloud {

namespace {

double arredondar(double v, int casas) {
  if (!std::isfinite(v)) return 0.0;
  const double f = std::pow(10.0, casas);
  return std::round(v * f) / f;
}

Json texto(const QString& s) { return s.isNull() ? Json(nullptr) : Json(s.toStdString()); }
Json texto_aparado(const QString& s) { return Json(s.trimmed().toStdString()); }

template <typename T>
Json opcional(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

}  // namespace

Json cauda_curva(const std::vector<double>& tempos, const std::vector<double>& mpa, int n) {
  const std::size_t total = std::min(tempos.size(), mpa.size());
  const std::size_t quantos =
      std::min<std::size_t>(total, static_cast<std::size_t>(std::max(0, n)));
  Json cauda = Json::array();
  for (std::size_t i = total - quantos; i < total; ++i)
    cauda.push_back(
        Json{{"tempo_s", arredondar(tempos[i], 3)}, {"resistencia_mpa", arredondar(mpa[i], 4)}});
  return cauda;
}

Json payload_ao_vivo(const Json& campos_amostra, const LeituraAoVivo& l,
                     const std::vector<double>& tempos, const std::vector<double>& mpa) {
  Json p = campos_amostra.is_object() ? campos_amostra : Json::object();
  p["status"] = l.status;
  p["equipment_online"] = l.equipment_online;
  p["equipment"] = l.equipamento.is_object() ? l.equipamento : Json::object();
  p["elapsed_s"] = arredondar(l.tempo_s, 3);
  p["load_tf"] = arredondar(l.carga_tf.value_or(l.max_carga_tf), 4);
  p["force_kn"] = arredondar(l.forca_kn.value_or(l.max_forca_kn), 4);
  p["resistance_mpa"] = arredondar(l.resistencia_mpa.value_or(l.max_resistencia_mpa), 4);
  p["max_load_tf"] = arredondar(l.max_carga_tf, 4);
  p["max_force_kn"] = arredondar(l.max_forca_kn, 4);
  p["max_resistance_mpa"] = arredondar(l.max_resistencia_mpa, 4);
  p["rate_mpa_s"] = arredondar(l.taxa_mpa_s, 4);
  p["curve_tail"] = cauda_curva(tempos, mpa);
  return p;
}

Json payload_limpeza(bool equipment_online, const Json& equipamento) {
  Json p = Json::object();
  p["test_id"] = nullptr;
  for (const char* campo :
       {"sample_type", "mode", "sample_number", "client", "work", "batch", "operator", "test_date"})
    p[campo] = "";
  p["status"] = "idle";
  p["equipment_online"] = equipment_online;
  p["equipment"] = equipamento.is_object() ? equipamento : Json::object();
  for (const char* campo : {"elapsed_s", "load_tf", "force_kn", "resistance_mpa", "max_load_tf",
                            "max_force_kn", "max_resistance_mpa", "rate_mpa_s"})
    p[campo] = 0.0;
  p["curve_tail"] = Json::array();
  return p;
}

Json empresa_limpa(const Json& snapshot) {
  if (!snapshot.is_object()) return Json::object();
  Json e = snapshot;
  e.erase("logo_path");
  e.erase("signature_path");
  return e;
}

Json registro_para_json(const RegistroEnsaio& r) {
  Json j = Json::object();
  j["id"] = r.id;
  j["tipo_amostra"] = texto(r.tipo_amostra);
  j["numero_amostra"] = texto(r.numero_amostra);
  j["cliente"] = texto(r.cliente);
  j["obra"] = texto(r.obra);
  j["lote_traco"] = texto(r.lote_traco);
  j["numero_nf"] = texto(r.numero_nf);
  j["data_moldagem"] = texto(r.data_moldagem);
  j["data_ensaio"] = texto(r.data_ensaio);
  j["idade_dias"] = opcional(r.idade_dias);
  j["resistencia_especificada"] = opcional(r.resistencia_especificada);
  j["operador"] = texto(r.operador);
  j["observacoes"] = texto(r.observacoes);
  j["area_dm2"] = opcional(r.area_dm2);
  j["pressao_max_bar"] = opcional(r.pressao_max_bar);
  j["carga_max_tf"] = opcional(r.carga_max_tf);
  j["forca_max_kn"] = opcional(r.forca_max_kn);
  j["resistencia_mpa"] = opcional(r.resistencia_mpa);
  j["status"] = texto(r.status);
  j["criado_em"] = texto(r.criado_em);
  j["capacidade_prensa_tf"] = opcional(r.capacidade_prensa_tf);
  j["taxa_media_mpa_s"] = opcional(r.taxa_media_mpa_s);
  j["percentual_tempo_faixa"] = opcional(r.percentual_tempo_faixa);
  j["taxa_min_referencia"] = opcional(r.taxa_min_referencia);
  j["taxa_max_referencia"] = opcional(r.taxa_max_referencia);
  j["referencia_taxa"] = texto(r.referencia_taxa);
  j["modo_ensaio"] = texto(r.modo_ensaio);
  j["cloud_test_id"] = texto(r.cloud_test_id);
  j["cloud_updated_at"] = texto(r.cloud_updated_at);
  j["origem"] = texto(r.origem);
  j["cloud_installation_id"] = texto(r.cloud_installation_id);
  return j;
}

Json especificos_para_json(const DadosEspecificos& e) {
  if (e.cp) return corpos_prova::cp_para_json(*e.cp);
  if (e.bloco) return blocos::bloco_para_json(*e.bloco);
  if (e.paver) return pavers::paver_para_json(*e.paver);
  return nullptr;
}

Json controle_para_json(const std::optional<controle_cp::DadosControleCp>& c) {
  if (!c || (!c->controle_estatistico && c->numero_exemplar.trimmed().isEmpty())) return nullptr;
  return Json{{"controle_estatistico", c->controle_estatistico},
              {"numero_exemplar", c->numero_exemplar.toStdString()},
              {"tipo_amostragem", c->tipo_amostragem.toStdString()},
              {"condicao_preparo", c->condicao_preparo.toStdString()}};
}

Json pontos_para_json(const std::vector<PontoCurva>& pontos) {
  Json j = Json::array();
  for (const PontoCurva& p : pontos)
    j.push_back(
        Json{{"tempo_s", opcional(p.tempo_s)}, {"resistencia_mpa", opcional(p.resistencia_mpa)}});
  return j;
}

Json payload_resultado(const ResultadoCloud& r, const std::string& finished_at) {
  const QString id = r.cloud_test_id.trimmed();
  const RegistroEnsaio& e = r.ensaio;
  Json p = Json::object();
  p["test_id"] = id.isEmpty() ? novo_id_teste() : id.toStdString();
  p["local_test_id"] = r.local_test_id;
  p["sample_type"] = texto_aparado(e.tipo_amostra);
  p["mode"] = texto_aparado(e.modo_ensaio);
  p["sample_number"] = texto_aparado(e.numero_amostra);
  p["client"] = texto_aparado(e.cliente);
  p["work"] = texto_aparado(e.obra);
  p["batch"] = texto_aparado(e.lote_traco);
  p["invoice_number"] = texto_aparado(e.numero_nf);
  p["operator"] = texto_aparado(e.operador);
  p["test_date"] = texto_aparado(e.data_ensaio);
  p["finished_at"] = finished_at;
  p["test"] = registro_para_json(e);
  p["specific_data"] = especificos_para_json(r.especificos);
  p["curve"] = reduzir_pontos(pontos_para_json(r.pontos));
  p["equipment"] = r.equipamento.is_object() ? r.equipamento : Json::object();
  p["company"] = empresa_limpa(r.empresa);
  p["control_data"] = controle_para_json(r.controle);
  p["report_pdf_base64"] = nullptr;
  return p;
}

Json payload_relatorio(const std::string& cloud_test_id, long long local_test_id) {
  return Json{{"test_id", QString::fromStdString(cloud_test_id).trimmed().toStdString()},
              {"local_test_id", local_test_id},
              {"report_pdf_base64", nullptr}};
}

Json payload_perfil_empresa(const Json& snapshot_empresa) {
  return Json{{"company", empresa_limpa(snapshot_empresa)}};
}

Json payload_perfil_equipamento(const Json& perfil) {
  return Json{{"equipment", perfil.is_object() ? perfil : Json::object()}};
}

Json payload_configuracao_equipamento(const Json& config) {
  return Json{{"equipment_config", config.is_object() ? config : Json::object()}};
}

IndicadorCloudHome indicador_cloud_home(const StatusCloud& s) {
  if (!s.authenticated)
    return {QStringLiteral("ATIVAR KORVA CLOUD"), QStringLiteral("NÃO ATIVADO"),
            COR_TEXTO_SECUNDARIO};
  if (s.state == "online")
    return {QStringLiteral("KORVA CLOUD · CONECTADO"), QStringLiteral("CONECTADO"), COR_VERDE};
  if (s.pending_events > 0)
    return {QStringLiteral("KORVA CLOUD · SINCRONIZANDO (%1)").arg(s.pending_events),
            QStringLiteral("SINCRONIZANDO"), COR_LARANJA};
  return {QStringLiteral("KORVA CLOUD · OFFLINE"), QStringLiteral("SINCRONIZANDO"), COR_LARANJA};
}

}  // namespace korva::cloud
