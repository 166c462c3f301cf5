/*
 * Moves a value to its target along the exact curve of a damped oscillator. Each advance solves
 * from the current displacement and velocity, then stores the result as the start of the next
 * step. Once the remaining reach falls below epsilon, the value snaps to the target and motion
 * ends.
 */
#include "overlay/Spring.h"

#include <cmath>
#include <numbers>

Spring::Spring(double value, double epsilon)
    : m_value(value)
    , m_target(value)
    , m_epsilon(epsilon)
{
}

void Spring::setValue(double value)
{
    m_value = value;
    m_target = value;
    m_velocity = 0;
    m_moving = false;
}

void Spring::animateTo(double target, const SpringAnimation &animation)
{
    m_target = target;
    m_animation = animation;
    // Velocity counts too, so a spring already on its target but still fast keeps moving. At rest
    // with morph and epsilon 0.001, a change of 0.0005 reaches about 0.00072 and so jumps.
    m_moving = reach(m_animation, m_value - m_target, m_velocity) >= m_epsilon;
    if (!m_moving)
        setValue(target);
}

void Spring::moveTo(double target, const SpringAnimation *animation)
{
    if (animation)
        animateTo(target, *animation);
    else
        setValue(target);
}

void Spring::advance(double seconds)
{
    if (!m_moving || seconds <= 0)
        return;
    const Motion motion = solve(m_animation, m_value - m_target, m_velocity, seconds);
    m_value = m_target + motion.displacement;
    m_velocity = motion.velocity;
    if (reach(m_animation, motion.displacement, motion.velocity) < m_epsilon)
        setValue(m_target);
}

double Spring::reach(const SpringAnimation &animation, double x0, double v0)
{
    const double w0 = 2 * std::numbers::pi / animation.response;
    const double z = animation.dampingFraction;
    if (z < 1) {
        // x(t) = e^(-z w0 t) (x0 cos wd t + b sin wd t), whose amplitude is sqrt(x0^2 + b^2).
        const double wd = w0 * std::sqrt(1 - z * z);
        return std::hypot(x0, (v0 + z * w0 * x0) / wd);
    }
    // Without oscillation the displacement part only decays and the velocity part rises to at
    // most v0 / (e w0) before it decays.
    return std::abs(x0) + std::abs(v0) / w0;
}

Spring::Motion Spring::solve(const SpringAnimation &animation, double x0, double v0, double t)
{
    const double w0 = 2 * std::numbers::pi / animation.response;
    const double z = animation.dampingFraction;
    if (z < 1) {
        const double wd = w0 * std::sqrt(1 - z * z);
        const double decay = std::exp(-z * w0 * t);
        // Chosen so that the velocity at t = 0, b * wd - z * w0 * x0, equals v0.
        const double b = (v0 + z * w0 * x0) / wd;
        const double c = std::cos(wd * t);
        const double s = std::sin(wd * t);
        return { decay * (x0 * c + b * s),
            decay * ((b * wd - z * w0 * x0) * c - (x0 * wd + z * w0 * b) * s) };
    }
    // Critical damping needs its own form: here wd and r2 - r1 would both be zero, and the other
    // branches divide by them.
    if (z == 1) {
        const double decay = std::exp(-w0 * t);
        const double b = v0 + w0 * x0;
        return { decay * (x0 + b * t), decay * (b - w0 * (x0 + b * t)) };
    }
    // Overdamped: root is smaller than z * w0, so both rates are negative and decay. With z = 1.25
    // they are -0.5 * w0 and -2 * w0.
    const double root = w0 * std::sqrt(z * z - 1);
    const double r1 = -z * w0 + root;
    const double r2 = -z * w0 - root;
    // Solves c1 + c2 = x0 and c1 * r1 + c2 * r2 = v0, the state at t = 0.
    const double c2 = (v0 - r1 * x0) / (r2 - r1);
    const double c1 = x0 - c2;
    const double e1 = std::exp(r1 * t);
    const double e2 = std::exp(r2 * t);
    return { c1 * e1 + c2 * e2, c1 * r1 * e1 + c2 * r2 * e2 };
}
