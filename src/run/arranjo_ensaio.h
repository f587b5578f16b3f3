#pragma once
// How the test screen arranges itself for a window size: which cards share a row, how the
// footer is laid out, the curve's height and the concessions of a short window. Plain data, so
// the rules can be checked without building the screen.

#include <array>

namespace korva {

inline constexpr int ALTURA_CURVA_MINIMA_REGRAS = 145;  // the smallest height the rules give
inline constexpr int ALTURA_CURVA_MINIMA = 100;         // never lower, even in the tightest window
// The least height the screen asks of its window: below it the top bar and the tightest footer
// would leave the cards no room to scroll in.
inline constexpr int ALTURA_TELA_MINIMA = 300;
// The result values' font sizes: load, force, stress. The tightest window sets them smaller.
inline constexpr std::array<int, 3> PONTOS_RESULTADOS = {18, 16, 20};
inline constexpr int REDUCAO_RESULTADOS_MINIMO = 3;

// How the curve card and the rate card share their row.
enum class ArranjoCartoes {
  SoCurva,       // rate card hidden: the curve card takes the whole row
  Empilhados,    // rate card under the curve card, across the width
  LadoALado2x1,  // side by side, weights 2 and 1
  LadoALado3x1,  // side by side, weights 3 and 1
};

// How the footer places the status block, the run buttons and the report buttons.
enum class ArranjoRodape {
  TresLinhas,     // status; run buttons in a 2 x 2 grid; report buttons stacked
  DuasLinhas,     // status; run buttons left and report buttons right on one row
  Lateral,        // status on the left over two rows; run buttons and report buttons on the right
  Compacto,       // status; run buttons on one row; report buttons on one row (short windows)
  Apertado,       // status with the report buttons stacked at its right; run buttons on one row
  ApertadoGrade,  // as Apertado, but the run buttons in a 2 x 2 grid (narrow short windows)
};

// The arrangement of the test screen for one window size.
struct ArranjoEnsaio {
  ArranjoCartoes cartoes = ArranjoCartoes::LadoALado3x1;
  bool resultados_uma_linha = true;  // else two per row, the third alone in the second
  // The stacked rate card's two groups side by side (a short narrow window), else one under
  // the other.
  bool taxa_em_colunas = false;
  ArranjoRodape rodape = ArranjoRodape::Lateral;
  // The curve canvas's least height from the height rules; a tall window gives it the spare
  // height on top.
  int altura_curva = 215;
  int pontos_taxa = 22;          // the current rate's font size
  int quebra_identificacao = 0;  // width at which the identification line wraps
  int quebra_referencia = 0;     // width at which the rate reference line wraps (0: hidden)
  // 0: the rules as they are. When the window is too short for them: 1 half the vertical
  // margins; 2 tight margins and no subtitles; 3 also the compact top bar; 4 also the narrow
  // arrangements folded into the wide ones (below 720 px the cards stay stacked and the run
  // buttons two by two) and no card titles; 5 also the identification in the top bar and the
  // other trims of aplicar_minimo; 6 also a vertical scroll bar over the cards and results, the
  // last resort of a window too small for all (the top bar and the footer stay in view).
  int nivel = 0;
  bool operator==(const ArranjoEnsaio&) const = default;
};

// The arrangement the width and height rules give (level 0). `altura` < 0: no height known.
ArranjoEnsaio arranjo_ensaio_por_tamanho(int largura, int altura, bool taxa_visivel);

}  // namespace korva
