#pragma once
// The installation identifier: names this computer to the cloud without sending its raw machine
// identifier.
#include <string>

namespace korva::cloud {

// Fixed start of the digested text; changing it changes every installation's identifier.
inline constexpr const char* PREFIXO_IDENTIDADE = "KDX-Korva|";

// What the identifier is made of, each as the system gives it (blanks trimmed here).
struct ComponentesInstalacao {
  std::string maquina;       // MachineGuid or /etc/machine-id
  std::string nome_rede;     // the computer's network name
  std::string arquitetura;   // the machine architecture name
  std::string endereco_mac;  // network hardware address as a decimal integer
};

// "inst_" + the first 32 lower-case hex digits of SHA-256(PREFIXO_IDENTIDADE + material), the
// material being the non-empty components joined by "|". The hardware address counts only when
// there is no machine identifier: which adapter comes first changes with docks, Wi-Fi and VPNs,
// and a changed identifier signs the installation out. With nothing at all, the material is 32
// random hex digits.
std::string calcular_installation_id(const ComponentesInstalacao& componentes);

// The identifier of this computer.
std::string calcular_installation_id();

// The components of this computer; the hardware address is looked up only when there is no
// machine identifier.
ComponentesInstalacao componentes_desta_maquina();

}  // namespace korva::cloud
