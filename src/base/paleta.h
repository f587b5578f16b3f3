#pragma once
// The application's dark palette and the fixed colours beside it. Every window uses these.
#include <QString>

namespace korva {

inline constexpr const char* COR_FUNDO = "#0B0D10";
inline constexpr const char* COR_PAINEL = "#11151A";
inline constexpr const char* COR_CARD = "#131920";
inline constexpr const char* COR_CARD_2 = "#18202A";
inline constexpr const char* COR_AMARELO = "#F2C300";
inline constexpr const char* COR_AMARELO_HOVER = "#FFD21A";
inline constexpr const char* COR_TEXTO = "#F4F5F7";
inline constexpr const char* COR_TEXTO_SECUNDARIO = "#9BA4AE";
inline constexpr const char* COR_BORDA = "#313A45";
inline constexpr const char* COR_VERDE = "#28C76F";
inline constexpr const char* COR_VERMELHO = "#EA5455";
inline constexpr const char* COR_LARANJA = "#FF9F43";
inline constexpr const char* COR_INPUT = "#0F1318";
inline constexpr const char* COR_INPUT_BORDA = "#343C46";
inline constexpr const char* COR_GRAFICO = "#0D1217";

inline constexpr const char* COR_BORDA_CARD_HOME = "#3B4652";
inline constexpr const char* COR_LINHA_SELECIONADA = "#2B333C";
inline constexpr const char* COR_PERIGO_FUNDO = "#3A1D21";
inline constexpr const char* COR_PERIGO_TEXTO = "#FF8A8B";
inline constexpr const char* COR_PERIGO_PRESSIONADO = "#52272C";
inline constexpr const char* COR_TEXTO_PRIMARIO = "#080A0C";
inline constexpr const char* COR_TEXTO_DESABILITADO = "#8A939D";

// The settings windows (the two profiles, the administrative dialogs) sit a step lighter than the
// screens: their cards, second surfaces and borders, and the company profile's warning box.
inline constexpr const char* COR_CARD_PERFIL = "#171C22";
inline constexpr const char* COR_SUPERFICIE_PERFIL = "#1D232B";
inline constexpr const char* COR_SUPERFICIE_PERFIL_HOVER = "#252C35";
inline constexpr const char* COR_BORDA_PERFIL = "#2A313A";
inline constexpr const char* COR_TEXTO_BOTAO_PERFIL = "#111111";
inline constexpr const char* COR_AVISO_FUNDO = "#2A2410";
inline constexpr const char* COR_AVISO_BORDA = "#6B5711";

// A text and the colour (a `COR_*` value) it is shown in.
struct TextoCor {
  QString texto;
  QString cor;
  bool operator==(const TextoCor&) const = default;
};

}  // namespace korva
