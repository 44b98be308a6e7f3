/*
 * Builds the list of ready-made Python sources, each with its title, from which the notebook's
 * toolbar makes one menu action per entry; picking an action hands that entry's source to the
 * model as a new example.
 */
#include "app/studio/notebook/NotebookExamples.h"

#include "app/model/AppModel.h"

namespace kx57 {

const std::vector<NotebookExample>& notebookExamples()
{
    // Built on the first call and kept until the program ends, so the reference handed out stays
    // valid and later calls build nothing. The titles with a middle dot go through fromUtf8, since
    // that character lies outside ASCII.
    static const std::vector<NotebookExample> list{
        {QString::fromUtf8("Waves · NumPy + Matplotlib"),
         "import numpy as np\n"
         "import matplotlib.pyplot as plt\n"
         "\n"
         "x = np.linspace(-2 * np.pi, 2 * np.pi, 500)\n"
         "fig, ax = plt.subplots(figsize=(7, 3))\n"
         "ax.plot(x, np.sin(x), color='#c95e36', label='sin(x)')\n"
         "ax.plot(x, np.cos(x), color='#377e78', label='cos(x)')\n"
         "ax.set(title='Two ways to make a wave', xlabel='Radians')\n"
         "ax.spines[['top', 'right']].set_visible(False)\n"
         "ax.legend(frameon=False)\n"
         "fig.tight_layout()\n"
         "plt.show()"},
        {QString::fromUtf8("Symbolic calculus · SymPy"),
         "import sympy as sp\n"
         "\n"
         "x = sp.symbols('x')\n"
         "f = sp.sin(x) * sp.exp(-x / 4)\n"
         "print('f(x) =', f)\n"
         "print('Derivative:', sp.diff(f, x).simplify())\n"
         "print('Integral from 0 to pi:', sp.integrate(f, (x, 0, sp.pi)))\n"
         "sp.solve(x**2 - x - 1, x)"},
        // The model's own texts: the MATRX key adds the first, a new notebook
        // starts with the second.
        {QString::fromUtf8("Linear algebra · NumPy"), AppModel::linearAlgebraSource()},
        {QStringLiteral("Calculator bridge"), AppModel::welcomeSource()},
    };
    return list;
}

} // namespace kx57
