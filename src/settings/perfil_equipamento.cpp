#include "settings/perfil_equipamento.h"

#include "base/caminhos.h"
#include "base/data_hora.h"

namespace korva {

const Json& PERFIL_PADRAO() {
  static const Json padrao = {
      {"fabricante", "KDX Zezadodid"},
      {"modelo", "TRL 100t"},
      {"capacidade_tf", 100.0},
      {"numero_serie", ""},
      {"ano_fabricacao", ""},
      {"identificacao_interna", ""},
      {"local_instalacao", ""},
      {"certificado_calibracao_numero", ""},
      {"certificado_calibracao_data", ""},
      {"certificado_calibracao_validade", ""},
      {"laboratorio_calibracao", ""},
      {"observacoes", ""},
      {"criado_em", ""},
      {"atualizado_em", ""},
  };
  return padrao;
}

QString caminho_perfil_equipamento() {
  return caminhos::PASTA_DADOS() + QLatin1Char('/') + QLatin1String(ARQUIVO_PERFIL);
}

QString texto_perfil(const Json& perfil, const char* campo) {
  if (!perfil.is_object()) return {};
  const auto it = perfil.find(campo);
  if (it == perfil.end() || it->is_null() || it->is_structured()) return QString(QLatin1String(""));
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  return QString::fromStdString(it->dump());
}

Json carregar_perfil(const QString& caminho) {
  Json perfil = PERFIL_PADRAO();
  if (const std::optional<Json> lido = ler_objeto_json(caminho)) {
    for (auto& [chave, valor] : perfil.items()) {
      const auto it = lido->find(chave);
      if (it != lido->end()) valor = *it;
    }
  }
  const QString modelo = texto_perfil(perfil, "modelo").trimmed();
  for (const ModeloLegado& legado : MODELOS_LEGADOS) {
    if (modelo != QLatin1String(legado.antigo)) continue;
    perfil["modelo"] = legado.atual;
    for (const ModeloPrensa& m : MODELOS)
      if (std::string_view(m.nome) == legado.atual) perfil["capacidade_tf"] = m.capacidade_tf;
  }
  return perfil;
}

namespace {

// An absent or empty profile stands for the stored one.
Json perfil_ou_armazenado(const Json& perfil) {
  if (perfil.is_null() || (perfil.is_object() && perfil.empty())) return carregar_perfil();
  return perfil;
}

}  // namespace

Json snapshot_perfil(const Json& perfil_dado) {
  const Json perfil = perfil_ou_armazenado(perfil_dado);
  Json snapshot = PERFIL_PADRAO();
  if (perfil.is_object()) {
    for (auto& [chave, valor] : snapshot.items()) {
      const auto it = perfil.find(chave);
      if (it != perfil.end()) valor = *it;
    }
  }
  snapshot["capturado_em"] = agora_iso_local().toStdString();
  return snapshot;
}

bool perfil_configurado(const Json& perfil_dado) {
  const Json perfil = perfil_ou_armazenado(perfil_dado);
  return !texto_perfil(perfil, "modelo").trimmed().isEmpty() &&
         !texto_perfil(perfil, "numero_serie").trimmed().isEmpty();
}

}  // namespace korva
