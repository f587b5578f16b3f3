#include "cloud/provisionamento_cloud.h"

#include <exception>

#include "run/sessao.h"
#include "settings/configuracao_equipamento.h"
#include "settings/perfil_empresa.h"
#include "settings/perfil_equipamento.h"

namespace korva::provisionamento_cloud {

namespace {

namespace ce = configuracao_equipamento;
namespace pe = perfil_empresa;

// A member worth merging: an object with something in it.
const Json* membro(const Json& provisioning, const char* nome) {
  auto it = provisioning.find(nome);
  if (it == provisioning.end() || !it->is_object() || it->empty()) return nullptr;
  return &*it;
}

// `local` overwritten by the received keys that are known and accepted and not null.
template <class Aceita>
Json mesclar(Json local, const Json& recebido, const Json& padrao, Aceita aceita) {
  for (const auto& [chave, valor] : recebido.items())
    if (!valor.is_null() && padrao.contains(chave) && aceita(chave)) local[chave] = valor;
  return local;
}

QString serie(const Json& perfil) { return texto_perfil(perfil, "numero_serie").trimmed(); }

QString de_excecao(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

bool chave_configuracao_aceita(const std::string& chave) {
  static const char* const locais[] = {
      "casas_decimais", "acall", "acalh", "responsavel", "ultima_calibracao", "ultima_alteracao"};
  for (const char* l : locais)
    if (chave == l) return false;
  return ce::CONFIG_PADRAO().contains(chave);
}

bool chave_empresa_aceita(const std::string& chave) {
  return chave != "logo_path" && chave != "signature_path" && pe::PERFIL_PADRAO().contains(chave);
}

Resultado aplicar(const Json& provisioning) {
  Resultado r;
  if (!provisioning.is_object()) return r;
  const Json* config = membro(provisioning, "equipment_config");
  const Json* empresa = membro(provisioning, "company");
  const Json* prensa = membro(provisioning, "equipment");

  // Two presses of one laboratory must not swap identities: a profile registered here stays
  // when the cloud's names another serial number, and so does the configuration of its indicator.
  const Carregado<Json> perfil_local = ler_perfil_equipamento();
  if (prensa && perfil_configurado(perfil_local.dados)) {
    const QString recebida = serie(*prensa);
    const QString local = serie(perfil_local.dados);
    if (!recebida.isEmpty() && recebida != local) {
      r.avisos << QString::fromUtf8(AVISO_OUTRA_PRENSA).arg(recebida, local);
      prensa = nullptr;
      config = nullptr;
    }
  }

  auto falhou = [&r](const QString& erro) {
    if (r.erro.isEmpty()) r.erro = erro;
  };
  // Without a readable local profile the press's identity is unknown: neither it nor its
  // configuration is taken, and the file is not written over.
  if (prensa && perfil_local.ilegivel) {
    falhou(perfil_local.ilegivel->mensagem());
    prensa = nullptr;
    config = nullptr;
  }

  if (config) {
    try {
      const Carregado<Json> atual = ce::ler_configuracao();
      if (atual.ilegivel) {
        falhou(atual.ilegivel->mensagem());
      } else {
        const Json novo =
            mesclar(atual.dados, *config, ce::CONFIG_PADRAO(),
                    [](const std::string& k) { return chave_configuracao_aceita(k); });
        // The decimal places stay what the file had, and the link settings are not touched.
        r.equipment_config = ce::salvar_configuracao(novo, ce::CasasNaComunicacao::Manter);
      }
    } catch (const std::exception& e) {
      falhou(de_excecao(e));
    }
  }
  if (empresa) {
    try {
      const Carregado<Json> atual = pe::ler_perfil();
      if (atual.ilegivel) {
        falhou(atual.ilegivel->mensagem());
      } else {
        const Json novo = mesclar(atual.dados, *empresa, pe::PERFIL_PADRAO(),
                                  [](const std::string& k) { return chave_empresa_aceita(k); });
        const pe::ResultadoSalvar salvo = pe::salvar_perfil(novo);
        if (salvo.perfil)
          r.company = salvo.perfil;
        else
          falhou(salvo.erro);
      }
    } catch (const std::exception& e) {
      falhou(de_excecao(e));
    }
  }
  if (prensa) {
    try {
      const Json novo = mesclar(perfil_local.dados, *prensa, PERFIL_PADRAO(),
                                [](const std::string&) { return true; });
      r.equipment = salvar_perfil(novo);
    } catch (const std::exception& e) {
      falhou(de_excecao(e));
    }
  }
  return r;
}

Resultado aplicar_na_sessao(Sessao& sessao, const Json& provisioning) {
  Resultado r = aplicar(provisioning);
  try {
    if (r.company) sessao.aplicar_perfil_empresa(*r.company, OrigemAlteracao::Nuvem);
    if (r.equipment) sessao.aplicar_perfil_equipamento(*r.equipment, OrigemAlteracao::Nuvem);
    // As it is on file now: the press's capacity and name may have been written over it.
    if (r.equipment_config)
      sessao.aplicar_configuracao_equipamento(Json::object(), OrigemAlteracao::Nuvem);
  } catch (const std::exception& e) {
    if (r.erro.isEmpty()) r.erro = de_excecao(e);
  }
  return r;
}

}  // namespace korva::provisionamento_cloud
