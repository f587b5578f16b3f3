#pragma once
// Command line of the simulated N1500: parsing, checks and the profile it describes.
#include <optional>
#include <string>
#include <vector>

#include "perfil_carga.h"

namespace korva::sim {

// A window of time in which a fault is active: from `inicio_s` for `duracao_s` (INFINITO: until
// the simulator stops).
struct JanelaFalha {
  bool ativa = false;
  double inicio_s = 0.0;
  double duracao_s = INFINITO;
  bool contem(double t_s) const { return ativa && t_s >= inicio_s && t_s - inicio_s < duracao_s; }
};

enum class TipoPerfil { repouso, constante, prensa, bomba };

struct OpcoesSim {
  std::string porta;
  int endereco = 1;
  int casas = 2;
  int baud = 9600;
  char paridade = 'N';

  TipoPerfil perfil = TipoPerfil::repouso;
  double carga_tf = 0.0;  // perfil constante
  std::string tipo = "CP 10x20";
  std::optional<double> area_mm2;  // overrides the nominal area of `tipo`
  ParametrosEnsaio ensaio;         // perfil prensa or bomba; its area is resolved by the parser

  JanelaFalha silencio;
  JanelaFalha excecao;
  int codigo_excecao = 2;  // illegal data address
  int atraso_ms = 0;
};

struct ResultadoOpcoes {
  std::optional<OpcoesSim> opcoes;  // absent on an error or when help was asked for
  bool ajuda = false;
  std::string erro;  // Portuguese, one line, for standard error
};

// What the simulator does with a request at time `t_s`; silence wins over an exception.
enum class Falha { nenhuma, silencio, excecao };
inline Falha falha_em(const OpcoesSim& op, double t_s) {
  if (op.silencio.contem(t_s)) return Falha::silencio;
  if (op.excecao.contem(t_s)) return Falha::excecao;
  return Falha::nenhuma;
}

ResultadoOpcoes analisar_opcoes(const std::vector<std::string>& args);
std::string texto_ajuda();

PerfilCarga montar_perfil(const OpcoesSim& op);
// One line describing the profile chosen, printed at start (it names no phase).
std::string descrever_perfil(const OpcoesSim& op);

}  // namespace korva::sim
